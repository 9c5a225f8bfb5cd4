\version "2.24.0"
% A dance in 7/8, grouped 2+2+3.
\score {
  \unfoldRepeats
  \new PianoStaff <<
    \new Staff {
      \clef treble \key d \minor \time 7/8 \tempo 4 = 120
      d''8 e'' f'' g'' a'' g'' f'' | e''4 d''8 c''4 a'4 |
      bes'8 c'' d'' e''4 f''4 | e''4. r8 a'4. |
      d''8 e'' f'' g'' a'' g'' f'' | e''8 f'' g'' a''4 bes''8 a'' |
      g''8 f'' e'' d''4 cis''8 e'' | d''2.. \bar "|."
    }
    \new Staff {
      \clef bass \key d \minor \time 7/8
      d4 a, d4. | a,4 a, a,4. | bes,4 f bes,4. | a,4 e a,4. |
      d4 a, d4. | c4 g c4. | a,4 e a,4. | d2.. \bar "|."
    }
  >>
  \midi { }
}
