\version "2.24.0"
% A four-part chorale, two voices a staff.
\score {
  \unfoldRepeats
  \new PianoStaff <<
    \new Staff <<
      \clef treble \key g \major \time 4/4 \tempo 4 = 72
      \new Voice { \voiceOne
        g'4 a' b' g' | c''4 b' a'2\fermata | b'4 c'' d'' b' | a'4 a' g'2\fermata \bar "|." }
      \new Voice { \voiceTwo
        d'4 fis' g' d' | e'4 g' fis'2 | g'4 g' fis' g' | g'4 fis' d'2 }
    >>
    \new Staff <<
      \clef bass \key g \major \time 4/4
      \new Voice { \voiceOne
        b4 d' d' b | c'4 d' d'2 | d'4 e' a d' | e'4 d'8 c' b2 }
      \new Voice { \voiceTwo
        g4 d g, b, | a,4 g, d2 | g4 c d g, | c4 d g,2 }
    >>
  >>
  \midi { }
}
