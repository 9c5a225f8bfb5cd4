# Shared by scripts/run and scripts/test: installs what the build needs and builds.
# python3-mido, poppler-utils and file are the tests' independent readers of exported
# MIDI files, PDF pages and image files; qt6-translations-l10n gives Qt's own dialogs
# their Chinese; clang with its runtime builds the fuzz targets (libFuzzer);
# openttd-openmsx and abcmidi (its .abc examples, made into MIDI by its abc2midi)
# give the corpus tests real songs from two writers; freedoom's WADs hold the
# MIDI songs of many more.
# Sourced, not run.
set -euo pipefail

TQ_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TQ_PACKAGES=(cmake g++ make pkg-config libgtest-dev libbenchmark-dev qt6-base-dev
  libfluidsynth-dev timgm6mb-soundfont fonts-noto-cjk fonts-liberation2 fonts-texgyre
  xvfb xauth nodejs npm
  python3-mido poppler-utils file qt6-translations-l10n openttd-openmsx abcmidi lilypond freedoom
  clang libclang-rt-dev qpdf ccache ninja-build)

# Peers the measuring scripts (tests/bench/compare_*) set Tonquill's output
# beside; installed only when such a script runs, never for the tests.
# musescore3 (mscore3) prints a MIDI file as a PDF score.
TQ_PEER_PACKAGES=(musescore3)

tq_sudo() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

tq_install_packages() {
  local missing=()
  for p in "${TQ_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      # node and npm may come from elsewhere than Debian's packages
      if { [ "$p" = nodejs ] && command -v node >/dev/null; } || { [ "$p" = npm ] && command -v npm >/dev/null; }; then
        continue
      fi
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    tq_sudo env DEBIAN_FRONTEND=noninteractive apt-get update
    tq_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  # Further steps (fonts from npm) live in scripts/deps.d/*.sh
  if [ -d "$TQ_ROOT/scripts/deps.d" ]; then
    for f in "$TQ_ROOT"/scripts/deps.d/*.sh; do
      [ -e "$f" ] && . "$f"
    done
  fi
  return 0
}

# Installs the peers of TQ_PEER_PACKAGES that are missing.
tq_install_peer_packages() {
  local missing=()
  for p in "${TQ_PEER_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing the peers: ${missing[*]}"
    tq_sudo env DEBIAN_FRONTEND=noninteractive apt-get update
    tq_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

tq_jobs() { nproc 2>/dev/null || echo 2; }

# Objects compiled in one clone serve every other clone on the machine: paths
# under the clone are hashed relative to it.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$TQ_ROOT}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"

# What the tests' independent readers made of a file, kept by the file's
# bytes: a song or export met again, in this run or the next, is not read again.
export TQ_TEST_CACHE="${TQ_TEST_CACHE:-$TQ_ROOT/build-cache}"

# The compiler cache, when installed, as cmake options.
tq_cache_options() {
  if command -v ccache >/dev/null; then
    echo "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
  fi
}

# A new build folder is built by Ninja, which compiles a library's sources
# while the libraries it links are still being built.
tq_generator_options() {
  if [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null; then
    echo "-G Ninja"
  fi
}

# tq_build <build dir> [cmake options...]
tq_build() {
  local dir="$1"; shift
  # shellcheck disable=SC2046
  cmake -S "$TQ_ROOT" -B "$dir" $(tq_generator_options "$dir") $(tq_cache_options) "$@" >/dev/null
  cmake --build "$dir" -j "$(tq_jobs)"
}

# The fuzz targets and the readers under them, built with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors as in
# the other builds.
# tq_fuzz_build <build dir>
TQ_FUZZ_TARGETS=(binscore:bin textscore:text drawpage:bin layout:layout midi:midi book:book)
tq_fuzz_build() {
  local dir="$1"
  # shellcheck disable=SC2046
  CC=clang CXX=clang++ cmake -S "$TQ_ROOT" -B "$dir" $(tq_generator_options "$dir") $(tq_cache_options) -DTQ_FUZZ=ON -DTQ_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_LINE_TABLES=ON -DTQ_WERROR=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" >/dev/null
  local names=() t
  for t in "${TQ_FUZZ_TARGETS[@]}"; do names+=("fuzz_${t%%:*}"); done
  cmake --build "$dir" -j "$(tq_jobs)" --target "${names[@]}"
}

# Each fuzz target built by tq_fuzz_build runs over its kept corpus
# (tests/fuzz/corpus_*) and then on new inputs for <seconds>, all targets at
# once; an input that breaks a reader fails the run and is copied into the kept
# corpus, to be mended and kept there.
# tq_fuzz_run <build dir> <seconds>
tq_fuzz_run() {
  local dir="$1" secs="$2"
  local targets=("${TQ_FUZZ_TARGETS[@]}")
  local work="$dir/fuzz-run"
  rm -rf "$work"
  local pids=() t name corpus
  for t in "${targets[@]}"; do
    name="fuzz_${t%%:*}"; corpus="$TQ_ROOT/tests/fuzz/corpus_${t#*:}"
    mkdir -p "$work/$name/new" "$work/$name/found"
    # New inputs go to a folder of the run; the kept corpus is only read. A
    # finding is an input that fails or runs past the timeout; libFuzzer's
    # report of a slow input (10 s by default) is held to the same timeout.
    ( cd "$work/$name" &&
      ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0" \
      UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
      "$dir/bin/$name" -max_total_time="$secs" -timeout=20 -report_slow_units=20 -print_final_stats=1 \
        -artifact_prefix="$work/$name/found/" new "$corpus" >log.txt 2>&1 ) &
    pids+=($!)
  done
  local failed=0 i=0
  for t in "${targets[@]}"; do
    name="fuzz_${t%%:*}"; corpus="$TQ_ROOT/tests/fuzz/corpus_${t#*:}"
    if ! wait "${pids[$i]}" || [ -n "$(ls -A "$work/$name/found")" ]; then
      failed=1
      echo "$name: a finding (its input is copied into $corpus):"
      tail -n 40 "$work/$name/log.txt"
      cp "$work/$name/found/"* "$corpus/" 2>/dev/null || true
    else
      echo "$name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name/log.txt" | grep -o '[0-9]*$') runs, no finding"
    fi
    i=$((i + 1))
  done
  return $failed
}

