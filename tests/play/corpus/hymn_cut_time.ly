\version "2.24.0"
% A hymn in 2/2 whose melody is decorated with thirty-seconds and sixty-fourths.
\score {
  \unfoldRepeats
  \new PianoStaff <<
    \new Staff {
      \clef treble \key d \major \time 2/2 \tempo 2 = 52
      d''2 fis''4 e''8 d''32 cis'' b' cis'' | d''2 a' |
      b'4 cis''8. d''16 e''4 fis''64 e'' d'' e'' fis''8 e''16 | d''1 \bar "|."
    }
    \new Staff {
      \clef bass \key d \major \time 2/2
      d2 a, | b,2 fis, | g,2 a, | d1 \bar "|."
    }
  >>
  \midi { }
}
