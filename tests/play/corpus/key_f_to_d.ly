\version "2.24.0"
% A waltz tune in F major that turns to D major at bar 5.
\score {
  \unfoldRepeats
  \new PianoStaff <<
    \new Staff {
      \clef treble \key f \major \time 3/4 \tempo 4 = 120
      f'4 a' c'' | bes'4 a' g' | a'4 g' f' | e'2. |
      \key d \major
      fis'4 a' d'' | cis''4 b' a' | b'4 a' g' | fis'2. |
      d'4 e' fis' | g'4 a' b' | cis''4 d'' e'' | d''2. \bar "|."
    }
    \new Staff {
      \clef bass \key f \major \time 3/4
      f2. | g2. | c2 c4 | c2. |
      \key d \major
      d2. | a,2. | g,2 a,4 | d2. |
      d2 d4 | g,2 g4 | a,2 a,4 | d2. \bar "|."
    }
  >>
  \midi { }
}
