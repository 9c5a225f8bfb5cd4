#include "tests/support/TQMidoFile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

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

} // namespace

std::vector<TMidoFile> ReadAllWithMido(const std::vector<std::string>& paths) {
    std::vector<TMidoFile> files(paths.size());
    if (paths.empty())
        return files;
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
    std::istringstream in(text);
    std::string word;
    int at = -1;
    bool ok = true;
    while (ok && in >> word) {
        TMidoFile* out = at >= 0 && at < int(files.size()) ? &files[size_t(at)] : nullptr;
        if (word == "file") {
            ++at;
            ok = at < int(files.size());
        } else if (!out) {
            ok = false;
        } else if (word == "tpq") {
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
    // Every file read whole is ok when the reader ended well; after a failure
    // the files before the one it stopped at still are.
    for (int i = 0; i < int(files.size()); ++i) {
        files[size_t(i)].ok = status == 0 ? ok : i < at;
        files[size_t(i)].text = text.size() > 4000 && files.size() > 1 ? text.substr(text.size() - 4000) : text;
    }
    return files;
}

TMidoFile ReadWithMido(const std::string& path) {
    TMidoFile out = ReadAllWithMido({path}).front();
    return out;
}

bool WriteWithMido(const std::filesystem::path& dir, const std::string& out, const std::string& body) {
    const std::string script = (dir / "write_midi.py").string();
    std::ofstream(script) << "import sys, mido\n"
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
                             "    at(n, beat + beats, mido.Message('note_off', channel=ch, note=key))\n"
                          << body
                          << "\nfor n, evs in events.items():\n"
                             "    evs.sort(key=lambda e: (e[0], e[1].type == 'note_on'))\n"
                             "    now = 0\n"
                             "    for t, msg in evs:\n"
                             "        m.tracks[n].append(msg.copy(time=t - now))\n"
                             "        now = t\n"
                             "m.save(sys.argv[1])\n";
    const std::string cmd = "/usr/bin/python3 '" + script + "' '" + out + "' 2>&1";
    return std::system(cmd.c_str()) == 0;
}

} // namespace tqtest
