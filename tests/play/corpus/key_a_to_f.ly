\version "2.24.0"
% A melody in A major that turns to F major at bar 5.
\score {
  \unfoldRepeats
  \new Staff {
    \clef treble \key a \major \time 4/4 \tempo 4 = 100
    a'4 cis'' e'' cis'' | d''4 b' gis' e' | fis'4 gis' a' b' | a'1 |
    \key f \major
    f'4 a' c'' a' | bes'4 g' e' c' | d'4 e' f' g' | f'1 \bar "|."
  }
  \midi { }
}
