\version "2.24.0"
% A pentatonic folk song of ties and rests: an eighth rest after a half in bar 2.
\score {
  \unfoldRepeats
  \new PianoStaff <<
    \new Staff {
      \clef treble \key d \major \time 4/4 \tempo 4 = 76
      d''4 e''8 fis'' a''4 fis''8 e'' | d''2 r8 b'8 a'4 |
      fis'4 a'8 b' d''4~ d''8 e'' | fis''2~ fis''8 r e''4 |
      d''4 b'8 a' fis'4 e'8 d' | e'2 r8 fis'8 a'4 | b'4 a'8 fis' e'4 fis'8 e' | d'1 \bar "|."
    }
    \new Staff {
      \clef bass \key d \major \time 4/4
      d2 a, | b,2 r8 fis,8 a,4 | d2 b, | a,2 r4 a, |
      b,2 fis, | a,2 r8 a,8 d4 | g,2 a, | d1 \bar "|."
    }
  >>
  \midi { }
}
