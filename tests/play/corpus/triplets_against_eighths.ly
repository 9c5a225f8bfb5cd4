\version "2.24.0"
% Eighth triplets in the right hand against straight eighths in the left.
\score {
  \unfoldRepeats
  \new PianoStaff <<
    \new Staff {
      \clef treble \time 4/4 \tempo 4 = 88
      \tuplet 3/2 { e''8 d'' c'' } \tuplet 3/2 { d''8 e'' f'' } g''4 \tuplet 3/2 { g''8 f'' e'' } |
      \tuplet 3/2 { f''8 e'' d'' } \tuplet 3/2 { e''8 d'' c'' } d''2 |
      \tuplet 3/2 { c''8 e'' g'' } \tuplet 3/2 { c'''8 g'' e'' } a''2 |
      \tuplet 3/2 { f''8 a'' g'' } \tuplet 3/2 { f''8 e'' d'' } \tuplet 3/2 { g''8 f'' d'' } \tuplet 3/2 { b'8 c'' d'' } |
      c''1 \bar "|."
    }
    \new Staff {
      \clef bass \time 4/4
      c8 g e g c g e g | b,8 g d g b, g d g |
      c8 g e g a, e c e | f,8 c a, c g, d b, d | c1 \bar "|."
    }
  >>
  \midi { }
}
