#include "tests/support/TQMidoFile.h"

#include <QCryptographicHash>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

#include "tests/support/TQTestSupport.h"

namespace tqtest {

namespace {

constexpr const char* kReader = R"(import sys, mido
for path in sys.argv[1:]:
  print("file")
  m = mido.MidiFile(path)
  print("tpq", m.ticks_per_beat)
  sharps = {'C':0,'G':1,'D':2,'A':3,'E':4,'B':5,'F#':6,'C#':7,'F':-1,'Bb':-2,'Eb':-3,'Ab':-4,'Db':-5,'Gb':-6,'Cb':-7,
            'Am':0,'Em':1,'Bm':2,'F#m':3,'C#m':4,'G#m':5,'D#m':6,'A#m':7,
            'Dm':-1,'Gm':-2,'Cm':-3,'Fm':-4,'Bbm':-5,'Ebm':-6,'Abm':-7}
  for track in m.tracks:
      now = 0
      notes = []
      held = {}
      for msg in track:
          now += msg.time
          if msg.type == 'set_tempo':
              print("tempo", now, msg.tempo)
          elif msg.type == 'time_signature':
              print("meter", now, msg.numerator, msg.denominator)
          elif msg.type == 'key_signature':
              print("key", sharps.get(msg.key, 99), now)
          elif msg.type == 'note_on' and msg.velocity > 0:
              notes.append([now, -1, msg.note, msg.channel, msg.velocity])
              held.setdefault((msg.channel, msg.note), []).append(notes[-1])
          elif msg.type in ('note_on', 'note_off'):
              starts = held.get((msg.channel, msg.note))
              if starts:
                  n = starts.pop(0)
                  n[1] = now - n[0]
      for n in notes:
          print("note", *n)
)";

// The writer's script around a test's body: 480 ticks a quarter, `at` and
// `note` add messages, the tracks' messages sorted by time when saved.
constexpr const char* kWriterHead = "import sys, mido\n"
                                    "m = mido.MidiFile(ticks_per_beat=480)\n"
                                    "events = {}\n"
                                    "def track(n):\n"
                                    "    while len(m.tracks) <= n:\n"
                                    "        m.tracks.append(mido.MidiTrack())\n"
                                    "    return events.setdefault(n, [])\n"
                                    "def at(n, beat, msg):\n"
                                    "    track(n).append((round(beat * 480), msg))\n"
                                    "def note(n, ch, key, beat, beats, vel=90):\n"
                                    "    at(n, beat, mido.Message('note_on', channel=ch, note=key, velocity=vel))\n"
                                    "    at(n, beat + beats, mido.Message('note_off', channel=ch, note=key))\n";
constexpr const char* kWriterTail = "\nfor n, evs in events.items():\n"
                                    "    evs.sort(key=lambda e: (e[0], e[1].type == 'note_on'))\n"
                                    "    now = 0\n"
                                    "    for t, msg in evs:\n"
                                    "        m.tracks[n].append(msg.copy(time=t - now))\n"
                                    "        now = t\n"
                                    "m.save(sys.argv[1])\n";

bool ReadBytes(const std::filesystem::path& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    *bytes = all.str();
    return in.good() || in.eof();
}

// Readings and written files kept in the folder TQ_TEST_CACHE names (the test
// scripts name one; without it nothing is kept), each under the hash of what
// made it: the script and the bytes it read.
class TResultCache {
public:
    TResultCache(const char* kind, const std::string& script) : kind_(kind), script_(script) {
        if (const char* dir = std::getenv("TQ_TEST_CACHE"); dir && *dir)
            dir_ = dir;
    }

    // The key of what the script makes of these bytes; empty when nothing is kept.
    std::string KeyOf(const std::string& bytes) const {
        if (dir_.empty())
            return {};
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(QByteArrayView(script_.data(), qsizetype(script_.size())));
        hash.addData(QByteArrayView("\0", 1));
        hash.addData(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        return kind_ + "-" + hash.result().toHex().toStdString();
    }

    std::string KeyOfFile(const std::string& path) const {
        std::string bytes;
        return !dir_.empty() && ReadBytes(path, &bytes) ? KeyOf(bytes) : std::string();
    }

    bool Find(const std::string& key, std::string* kept) const { return ReadBytes(dir_ / key, kept); }

    // Written beside under a name of this process and renamed into place, so
    // a test reading the same key at once finds all of it or nothing.
    void Keep(const std::string& key, const std::string& bytes) const {
        std::error_code ec;
        std::filesystem::create_directories(dir_, ec);
        const std::filesystem::path part =
            dir_ / (key + "." + std::to_string(getpid()) + "-" + std::to_string(std::random_device()()) + ".part");
        {
            std::ofstream out(part, std::ios::binary);
            out.write(bytes.data(), std::streamsize(bytes.size()));
            if (!out.flush())
                return std::filesystem::remove(part, ec), void();
        }
        std::filesystem::rename(part, dir_ / key, ec);
        if (ec)
            std::filesystem::remove(part, ec);
    }

private:
    std::string kind_;
    std::string script_;
    std::filesystem::path dir_;
};

// The reader's output for one file, from its "file" line to the next: the
// file's fields. False when a line is not the reader's.
bool ParseReading(const std::string& text, TMidoFile* out) {
    std::istringstream in(text);
    std::string word;
    bool ok = in >> word && word == "file";
    while (ok && in >> word) {
        if (word == "tpq") {
            in >> out->ticksPerBeat;
        } else if (word == "meter") {
            long t = 0;
            int num = 0, den = 0;
            in >> t >> num >> den;
            out->meters.push_back({t, num, den});
        } else if (word == "tempo") {
            long t = 0, us = 0;
            in >> t >> us;
            out->tempi.push_back({t, us});
        } else if (word == "key") {
            int k = 0;
            long t = 0;
            in >> k >> t;
            out->keys.push_back(k);
            out->keyTicks.push_back(t);
        } else if (word == "note") {
            TMidoNote note;
            in >> note.on >> note.length >> note.key >> note.channel >> note.velocity;
            out->notes.push_back(note);
        } else {
            ok = false;
        }
    }
    return ok && !in.bad();
}

// The reader's output cut at its "file" lines, one piece a file read.
std::vector<std::string> ReadingsOf(const std::string& text) {
    std::vector<std::string> pieces;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line == "file")
            pieces.emplace_back();
        if (pieces.empty())
            pieces.emplace_back(); // something before the first file: a piece no file matches
        pieces.back() += line + "\n";
    }
    return pieces;
}

std::string Tail(const std::string& text) {
    return text.size() > 4000 ? text.substr(text.size() - 4000) : text;
}

// One run of the reader over every file, its output parsed file by file (and
// given in pieces, a file's each): a failed run leaves the files before the
// one it stopped at read.
std::vector<TMidoFile> RunReader(const std::vector<std::string>& paths, std::vector<std::string>* pieces) {
    // The reader's script stands in a folder of this call's own: beside the
    // file it would be shared by tests reading one installed song at once
    // (one removing it while the other runs it), and a system folder is no
    // place to write.
    const TempDir dir;
    const std::string script = (dir / "read_midi.py").string();
    std::ofstream(script) << kReader;
    std::string cmd = "/usr/bin/python3 '" + script + "'";
    for (const std::string& path : paths)
        cmd += " '" + path + "'";
    cmd += " 2>&1";
    int status = -1;
    const std::string text = CommandOutput(cmd, &status);
    *pieces = ReadingsOf(text);
    const std::size_t read = pieces->size();
    std::vector<TMidoFile> files(paths.size());
    bool ok = read <= paths.size();
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (ok && i < read)
            ok = ParseReading((*pieces)[i], &files[i]);
        const bool whole = status == 0 ? ok && read == paths.size() : i + 1 < read && ok;
        files[i].ok = whole;
        files[i].text = files.size() > 1 ? Tail(text) : text;
    }
    return files;
}

} // namespace

std::vector<TMidoFile> ReadAllWithMido(const std::vector<std::string>& paths) {
    if (paths.empty())
        return {};
    // A file's reading depends on its bytes alone; a folder named by the
    // test scripts keeps each reading under the hash of the reader and the
    // bytes read, so a file met before (a song of the corpus, an export the
    // other build wrote alike) is not read again.
    const TResultCache cache("mido", kReader);
    std::vector<TMidoFile> files(paths.size());
    std::vector<std::string> keys(paths.size()), missing;
    std::vector<std::size_t> missingAt;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::string kept;
        keys[i] = cache.KeyOfFile(paths[i]);
        if (!keys[i].empty() && cache.Find(keys[i], &kept) && ParseReading(kept, &files[i])) {
            files[i].ok = true;
            files[i].text = Tail(kept);
        } else {
            files[i] = {};
            missing.push_back(paths[i]);
            missingAt.push_back(i);
        }
    }
    if (missing.empty())
        return files;
    std::vector<std::string> pieces;
    std::vector<TMidoFile> read = RunReader(missing, &pieces);
    for (std::size_t j = 0; j < read.size(); ++j) {
        const std::size_t i = missingAt[j];
        if (read[j].ok && pieces.size() == missing.size() && !keys[i].empty())
            cache.Keep(keys[i], pieces[j]);
        files[i] = std::move(read[j]);
    }
    return files;
}

TMidoFile ReadWithMido(const std::string& path) {
    return ReadAllWithMido({path}).front();
}

bool WriteWithMido(const std::filesystem::path& dir, const std::string& out, const std::string& body) {
    const std::string text = std::string(kWriterHead) + body + kWriterTail;
    // The file a script writes depends on the script alone.
    const TResultCache cache("mido-written", "");
    const std::string key = cache.KeyOf(text);
    std::string kept;
    if (!key.empty() && cache.Find(key, &kept)) {
        std::ofstream file(out, std::ios::binary);
        file.write(kept.data(), std::streamsize(kept.size()));
        return bool(file.flush());
    }
    const std::string script = (dir / "write_midi.py").string();
    std::ofstream(script) << text;
    const std::string cmd = "/usr/bin/python3 '" + script + "' '" + out + "' 2>&1";
    const bool written = std::system(cmd.c_str()) == 0;
    if (written && !key.empty() && ReadBytes(out, &kept))
        cache.Keep(key, kept);
    return written;
}

} // namespace tqtest
