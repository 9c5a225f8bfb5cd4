\version "2.24.0"
% Quintuplet sixteenths over quarters in the bass.
\score {
  \unfoldRepeats
  \new PianoStaff <<
    \new Staff {
      \clef treble \time 2/4 \tempo 4 = 72
      \tuplet 5/4 { c''16 d'' e'' f'' g'' } a''8 g'' |
      \tuplet 5/4 { f''16 e'' d'' c'' b' } c''4 |
      \tuplet 5/4 { e''16 f'' g'' a'' b'' } c'''8 r |
      \tuplet 5/4 { b''16 a'' g'' f'' d'' } c''4 \bar "|."
    }
    \new Staff {
      \clef bass \time 2/4
      c4 e | g,4 c | c4 g, | g,4 c \bar "|."
    }
  >>
  \midi { }
}
