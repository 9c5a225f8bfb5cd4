\version "2.24.0"
% A slip jig in 9/8.
\score {
  \unfoldRepeats
  \new PianoStaff <<
    \new Staff {
      \clef treble \key g \major \time 9/8 \tempo 4. = 100
      g'4 b'8 d''4 b'8 g'4 b'8 | a'4 c''8 e''4 c''8 a'4 c''8 |
      b'4 d''8 g''4 d''8 b'4 g'8 | a'4. d'4. fis'4. |
      g'4 b'8 d''4 b'8 g'4 b'8 | c''4 e''8 d''4 b'8 a'4 fis'8 |
      g'4. a'4. b'4. | g'4. r4. r4. \bar "|."
    }
    \new Staff {
      \clef bass \key g \major \time 9/8
      g,4. d4. g4. | a,4. e4. a4. | g,4. d4. g4. | d4. a,4. d4. |
      g,4. d4. g4. | c4. g,4. d4. | e4. d4. d,4. | g,4. d4. g,4. \bar "|."
    }
  >>
  \midi { }
}
