\version "2.24.0"
% A waltz whose repeat has first and second endings.
\score {
  \unfoldRepeats
  \new PianoStaff <<
    \new Staff {
      \clef treble \key f \major \time 3/4 \tempo 4 = 144
      \repeat volta 2 {
        c''4 f'' a'' | g''2 f''4 | e''4 g'' bes'' | a''2. |
        d''4 f'' a'' | g''2 e''4 |
      }
      \alternative {
        { f''2 e''4 | d''2. | }
        { c''4 bes' e' | f'2. | }
      }
      \bar "|."
    }
    \new Staff {
      \clef bass \key f \major \time 3/4
      \repeat volta 2 {
        f,4 <a c'> <a c'> | c4 <g bes> <g bes> | c4 <g bes> <g bes> | f,4 <a c'> <a c'> |
        bes,4 <d' f'> <d' f'> | c4 <g bes> <g bes> |
      }
      \alternative {
        { c4 <g bes> <g bes> | g,4 <bes d'> <bes d'> | }
        { c4 <g bes> <g bes> | f,2. | }
      }
    }
  >>
  \midi { }
}
