\version "2.24.0"
% A minuet for piano whose two hands share one channel, on two tracks.
\score {
  \unfoldRepeats
  \new PianoStaff <<
    \new Staff {
      \clef treble \key g \major \time 3/4 \tempo 4 = 100
      b'4 a'8 g' a' b' | c''4 e'' c'' | b'4 d''8 c'' b' a' | g'2. |
      e''4 d''8 c'' b' a' | b'4 g' e' | fis'4 a'8 g' fis' e' | d'2. \bar "|."
    }
    \new Staff {
      \clef bass \key g \major \time 3/4
      g2 d4 | c2 a,4 | d2 d4 | g,4 b, d |
      c2 c4 | g,2 g,4 | d2 c4 | b,4 a, d \bar "|."
    }
  >>
  \midi {
    \context { \Score midiChannelMapping = #'instrument }
  }
}
