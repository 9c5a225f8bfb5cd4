\version "2.24.0"
% Grace notes before the beat in the right hand over a plain bass.
\score {
  \unfoldRepeats
  \new PianoStaff <<
    \new Staff {
      \clef treble \key g \major \time 4/4 \tempo 4 = 100
      d''4 \acciaccatura fis''8 g''4 e''4 \acciaccatura cis''8 d''4 |
      b'4 \grace { a'16 } b'4 \acciaccatura fis'8 g'2 |
      \acciaccatura e''8 d''4 c'' b' a' |
      \appoggiatura a'8 g'2 \acciaccatura a'8 g'2 \bar "|."
    }
    \new Staff {
      \clef bass \key g \major \time 4/4
      g2 d | g2 b, | c2 d | g,1 \bar "|."
    }
  >>
  \midi { }
}
