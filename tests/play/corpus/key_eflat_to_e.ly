\version "2.24.0"
% A piano piece in E flat major that turns to E major at bar 9.
\score {
  \unfoldRepeats
  \new PianoStaff <<
    \new Staff {
      \clef treble \key ees \major \time 4/4 \tempo 4 = 96
      ees'4 g' bes' g' | aes'4 c'' bes'2 | g'4 f' ees' g' | f'2. r4 |
      ees'4 g' bes' ees'' | d''4 c'' bes' aes' | g'4 f' g' aes' | bes'1 |
      \key e \major
      e'4 gis' b' gis' | a'4 cis'' b'2 | gis'4 fis' e' gis' | fis'2. r4 |
      e'4 gis' b' e'' | dis''4 cis'' b' a' | gis'4 fis' gis' dis' | e'1 \bar "|."
    }
    \new Staff {
      \clef bass \key ees \major \time 4/4
      ees2 bes, | aes,2 bes, | c2 g, | bes,1 |
      ees2 g | aes2 f | bes2 bes, | ees1 |
      \key e \major
      e2 b, | a,2 b, | cis2 gis, | b,1 |
      e2 gis | a2 fis | b2 b, | e1 \bar "|."
    }
  >>
  \midi { }
}
