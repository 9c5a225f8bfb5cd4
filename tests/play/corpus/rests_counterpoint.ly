\version "2.24.0"
% Two-voice counterpoint: sixteenth rests after quarters, eighth rests after halves.
\score {
  \unfoldRepeats
  \new PianoStaff <<
    \new Staff {
      \clef treble \time 4/4 \tempo 4 = 80
      c''4 r16 d''16 e'' f'' g''4 r8 g''8 | a''2 r8 g''8 f''4 |
      e''4 r16 e''16 f'' g'' a''4 r | d''2 r8 e''8 d''4 | c''1 \bar "|."
    }
    \new Staff {
      \clef bass \time 4/4
      c4 e g r16 g a b | c'2 r8 b a4 |
      a4 r16 a b c' d'2 | g2 r8 g f4 | c1 \bar "|."
    }
  >>
  \midi { }
}
