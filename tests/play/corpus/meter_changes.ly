\version "2.24.0"
% A tune whose time signature changes: 4/4, 3/4, 6/8, 2/4, 5/4, 4/4.
\score {
  \unfoldRepeats
  \new PianoStaff <<
    \new Staff {
      \clef treble \key bes \major \tempo 4 = 108
      \time 4/4 bes'4 d'' f'' d'' | \time 3/4 c''4 ees'' c'' |
      \time 6/8 bes'8 c'' d'' ees''4 c''8 | d''4. bes'4. |
      \time 2/4 f''8 ees'' d'' c'' | \time 5/4 bes'4 c'' d'' ees'' f'' |
      \time 4/4 g''4 f'' ees'' c'' | bes'1 \bar "|."
    }
    \new Staff {
      \clef bass \key bes \major
      \time 4/4 bes,2 f | \time 3/4 f2. |
      \time 6/8 bes,4. g,4. | f,4. bes,4. |
      \time 2/4 f,4 a, | \time 5/4 bes,2 f2 d4 |
      \time 4/4 ees2 f | bes,1 \bar "|."
    }
  >>
  \midi { }
}
