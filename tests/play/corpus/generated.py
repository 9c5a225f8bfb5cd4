# Writes the pieces of this folder that no notation program types: a song at a
# tempo of a fraction of a beat a minute, and a strummed accompaniment whose
# keys are struck a few ticks apart and off the beat by a few ticks, as a
# player does. Each is written into the folder given.
import random
import sys

import mido

folder = sys.argv[1]
TPQ = 480


def track_of(events):
    """A track of (tick, message) pairs, in order of time."""
    track = mido.MidiTrack()
    now = 0
    for tick, msg in sorted(events, key=lambda e: (e[0], e[1].type == 'note_on')):
        track.append(msg.copy(time=tick - now))
        now = tick
    track.append(mido.MetaMessage('end_of_track', time=0))
    return track


def note(events, channel, key, on, off, velocity=80):
    events.append((on, mido.Message('note_on', channel=channel, note=key, velocity=velocity)))
    events.append((off, mido.Message('note_off', channel=channel, note=key, velocity=0)))


def fractional_tempo():
    # 104.00001 beats a minute, in 4/4: a tune of eighths and quarters over a
    # bass of halves, 48 bars.
    meta = [(0, mido.MetaMessage('set_tempo', tempo=576923)),
            (0, mido.MetaMessage('time_signature', numerator=4, denominator=4)),
            (0, mido.MetaMessage('key_signature', key='C'))]
    tune, bass = [], []
    figures = [[(72, 1), (74, 1), (76, 2)], [(77, 1), (76, 1), (74, 1), (72, 1)],
               [(71, 2), (72, 1), (74, 1)], [(67, 4)]]
    roots = [48, 53, 55, 48]
    for bar in range(48):
        at = bar * 4 * TPQ
        for key, eighths in figures[bar % 4]:
            note(tune, 0, key + (bar // 16) * 2, at, at + eighths * TPQ // 2)
            at += eighths * TPQ // 2
        at = bar * 4 * TPQ + 2 * TPQ
        for key, quarters in [(72 + (bar % 3), 1), (71, 1)]:
            note(tune, 0, key, at, at + quarters * TPQ)
            at += quarters * TPQ
        root = roots[bar % 4]
        note(bass, 1, root, bar * 4 * TPQ, bar * 4 * TPQ + 2 * TPQ)
        note(bass, 1, root + 7, bar * 4 * TPQ + 2 * TPQ, bar * 4 * TPQ + 4 * TPQ)
    f = mido.MidiFile(ticks_per_beat=TPQ)
    f.tracks += [track_of(meta), track_of(tune), track_of(bass)]
    f.save(folder + '/fractional_tempo.mid')


def jittered_strum():
    # 4/4 at 100 a minute: a melody on the grid over chords strummed down on
    # every beat, each key 10 ticks after the one below, the whole strum off
    # the beat by up to 6 ticks either way, 24 bars.
    rng = random.Random(96)
    meta = [(0, mido.MetaMessage('set_tempo', tempo=600000)),
            (0, mido.MetaMessage('time_signature', numerator=4, denominator=4))]
    melody, guitar = [], []
    chords = [[48, 55, 60, 64, 67], [45, 52, 57, 60, 64], [41, 48, 53, 57, 60], [43, 50, 55, 59, 62]]
    tune = [76, 74, 72, 74, 76, 76, 76, 74]
    for bar in range(24):
        for beat in range(4):
            at = (bar * 4 + beat) * TPQ
            start = at + rng.randint(-6, 6) if at > 0 else rng.randint(0, 6)
            for i, key in enumerate(chords[bar % 4]):
                on = start + 10 * i
                note(guitar, 1, key, on, at + TPQ - 20 + rng.randint(-4, 4), 60 + rng.randint(0, 20))
        for half in range(2):
            at = (bar * 4 + half * 2) * TPQ
            note(melody, 0, tune[(bar * 2 + half) % len(tune)], at, at + 2 * TPQ)
    f = mido.MidiFile(ticks_per_beat=TPQ)
    f.tracks += [track_of(meta), track_of(melody), track_of(guitar)]
    f.save(folder + '/jittered_strum.mid')


fractional_tempo()
jittered_strum()
