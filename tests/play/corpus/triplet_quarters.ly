\version "2.24.0"
% Quarter triplets, and a half and a quarter under one triplet bracket.
\score {
  \unfoldRepeats
  \new PianoStaff <<
    \new Staff {
      \clef treble \time 4/4 \tempo 4 = 90
      \tuplet 3/2 { c''4 d'' e'' } f''2 |
      \tuplet 3/2 { g''4 f'' e'' } \tuplet 3/2 { d''4 c'' b' } |
      \tuplet 3/2 { e''2 d''4 } c''2 |
      c''1 \bar "|."
    }
    \new Staff {
      \clef bass \time 4/4
      c2 f | g2 g, | a,2 f, | c1 \bar "|."
    }
  >>
  \midi { }
}
