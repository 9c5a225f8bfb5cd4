\version "2.24.0"
% A ritardando that steps the tempo every sixteenth over the last two bars.
\score {
  \unfoldRepeats
  \new Staff <<
    \new Voice {
      \clef treble \key c \major \time 4/4
      c''8 d'' e'' f'' g'' a'' b'' c''' | b''8 a'' g'' f'' e'' d'' c'' b' |
      a'8 b' c'' d'' e'' f'' g'' a'' | g''4 e'' c''2 \bar "|."
    }
    \new Voice {
      \tempo 4 = 120 s1 |
      s1 |
      \tempo 4 = 118 s16 \tempo 4 = 116 s16 \tempo 4 = 114 s16 \tempo 4 = 112 s16
      \tempo 4 = 110 s16 \tempo 4 = 108 s16 \tempo 4 = 106 s16 \tempo 4 = 104 s16
      \tempo 4 = 102 s16 \tempo 4 = 100 s16 \tempo 4 = 98 s16 \tempo 4 = 96 s16
      \tempo 4 = 94 s16 \tempo 4 = 92 s16 \tempo 4 = 90 s16 \tempo 4 = 88 s16 |
      \tempo 4 = 86 s16 \tempo 4 = 84 s16 \tempo 4 = 82 s16 \tempo 4 = 80 s16
      \tempo 4 = 78 s16 \tempo 4 = 76 s16 \tempo 4 = 74 s16 \tempo 4 = 72 s16
      \tempo 4 = 70 s16 \tempo 4 = 68 s16 \tempo 4 = 66 s16 \tempo 4 = 64 s16
      \tempo 4 = 62 s16 \tempo 4 = 60 s16 \tempo 4 = 58 s16 \tempo 4 = 56 s16 |
    }
  >>
  \midi { }
}
