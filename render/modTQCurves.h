#pragma once
// Curve shapes: slurs and ties as filled crescents, circle arcs through three
// points, and the number of a tuplet curve.
//
// Everything is in float device pixels of the output canvas (y downwards) and
// is painted in the drawing engine's current colour. W is the column width and
// H the row height in pixels. None of these decide which cells a curve joins;
// the slur layout of Jianpu rows, the Western layout, the spanning marks and the
// small-note drawers hand them their end points.
#include <array>
#include <vector>

#include "model/modTQCell.h"
#include "model/modTQUtil.h"
#include "platform/gui/TQCanvas.h"
#include "render/modTQInkMeasure.h"

class TDrawEngine;

// Most samples of one edge of a crescent, and the polygon of a whole crescent.
constexpr int kCurveMaxSamples = 79;
constexpr int kCrescentPoints = 160;

// Samples of an edge for a curve size t (the columns it spans): min(79, 5t + 15);
// a negative size counts as 0.
int CurveSampleCount(int t);

// How far, in device pixels, a crescent's curves on a PDF page or a printer
// may pass from its samples.
constexpr double kCurveTolerance = 0.5;

// The closed outline through a ring of samples, as a PDF file or a printer
// fills a crescent: between two corners (indices into the ring) the samples
// lie on one smooth edge at even steps of its parameter, and the edge becomes
// the fewest cubic Bezier curves, each leaving and reaching its ends in the
// edge's direction there, that pass within `tolerance` of every sample and of
// the straight step between two samples (a stretch of one step is a straight
// line), as a printer draws them: with their points on whole pixels. No
// corner: one smooth closed edge from sample 0. Fewer than three samples: an
// empty outline.
TOutline OutlineThroughSamples(const std::vector<TFPoint>& ring, std::vector<int> corners, double tolerance);

// A slur or tie from (x1, y1) to (x2, y2) as a filled crescent.
// mode 0 whole curve; 1 first half of a curve cut at a row end (blunt at its
// end); -1 second half at the start of the next row (blunt at its start).
// direction 1 bends upwards, -1 downwards, 0 as the cell's option bit 0x80000
// says (set: downwards). The cell's markHAdj and markWAdj tune height and length.
// On return (x2, y2) is the end drawn; the result is a point a few samples
// before it (for orienting an arrow head), or for tuplet marks (56, 86) the
// apex, where the number goes. For markType 94 the two are taken at the start.
// A curve with no horizontal extent at all (a zero column width) is a straight
// line, or nothing when its ends coincide. A bend above 0 is the most the
// curve bends from the line of its ends (a tie's, however long it runs); a
// bend below 0 is exactly how far it bends (-bend), beyond its shape's own.
TPoint DrawSlurCrescent(TDrawEngine* d, float x1, float y1, float& x2, float& y2, int t, const TCell& cell,
                        int mode, int direction, float bend = 0.0f);

// The polygon DrawSlurCrescent fills for these arguments (its samples on
// whole pixels, as a pixel device fills them; a printer's curves through
// them ink the same rows and columns); empty where it draws a straight line
// or nothing. For the layout to ask where a curve's ink lies before it is
// drawn.
std::vector<TPoint> SlurCrescentPolygon(TDrawEngine* d, float x1, float y1, float x2, float y2, int t,
                                        const TCell& cell, int mode, int direction, float bend = 0.0f);

// The pixels a filled polygon inks inside the window of pixel columns left
// to right and rows top to bottom (right and bottom not included): those
// whose middles it covers. Column x (from left) is inked from row top[x] up
// to bottom[x], not included (none where top[x] >= bottom[x]).
struct TPolygonInk {
    int left = 0;
    std::vector<int> top, bottom;
};
TPolygonInk PolygonInk(const std::vector<TPoint>& polygon, int left, int top, int right, int bottom);

// How far, in whole pixels, a curve whose pixels near some marks are `curve`
// (as the page fills them) moves out from them (up over them, down under
// them: `below`) for `white` pixels of white to stand between its ink and
// the marks' (`marks`, relative to `mark`): the white is the distance of
// their nearest pixels less one, along the whole stretch of the curve near
// them. The move that brings the white nearest to `white`, from -most to
// most; -most where no pixel of the curve comes near them.
int MarksWhiteOut(const TPolygonInk& curve, const TInkBox& marks, TFPoint mark, bool below, int most, float white);

// How far the outer edge of DrawSlurCrescent's whole curve from (x1, y) to
// (x2, y) reaches from y, with the bend given (0: none set).
float LevelTieDepth(float x1, float x2, int t, const TCell& cell, float bend);

// The bend that makes a whole level curve reach depth from its ends.
float BendForDepth(float depth);

// How far a whole level curve from x1 to x2 stands off its ends' line for
// each pixel of its bend, at the least and at the most, everywhere from xa
// to xb; false where xa or xb lies outside its ends.
bool CurveRiseAcross(float x1, float x2, float xa, float xb, float& least, float& most);

// The stroke of a curve spanning t columns at its thickest (a level one), in
// pixels: a tie's (drawn with a bend) is thinner than a slur's.
float CurveStroke(int t, bool tie);

// How far the ink of a level curve spanning t columns reaches past its
// outer edge's line toward the side it bends to, in pixels: its stroke lies
// outside that line when it bends upward, inside it when it bends down.
float CurveInkPastBend(int t, bool tie, bool down);

// The n samples of the outer edge of DrawSlurCrescent's curve.
void SlurArcPoints(TDrawEngine* d, float x1, float y1, float x2, float y2, int t, TFPoint* points, int n,
                   const TCell& cell, int mode, int direction, float bend = 0.0f);

// Turns points 1..count-1 about point 0 by the angle of the chord (x1, y1) ->
// (x2, y2) (0 when the chord has no length).
void RotatePointsAboutFirst(TDrawEngine* d, float x1, float y1, float x2, float y2, TFPoint* points, int count);

// A crescent along the circle through the start (x1, y1), the end (x2, y2) and
// the through point (x3, y3). Level or collinear points give a straight line of
// curve width instead; a negative size draws nothing. The swap flag exchanges
// the ends the mode's blunt end applies to. Returns the chord midpoint for a
// straight line, else a sample near the end; (x2, y2) becomes the end drawn.
TPoint DrawCrescentThrough3Points(TDrawEngine* d, float x1, float y1, float& x2, float& y2, float x3, float y3,
                                  int t, int mode, bool swap);

// The polygon DrawCrescentThrough3Points fills for these arguments; empty
// where it draws a straight line or nothing.
std::vector<TPoint> CrescentThrough3PointsPolygon(TDrawEngine* d, float x1, float y1, float x2, float y2, float x3,
                                                  float y3, int t, int mode, bool swap);

// n points along the circle through the three points, on the arc that passes
// the third one; false (points untouched) when the points have no usable centre.
bool ArcPointsThrough3Points(TDrawEngine* d, float x1, float y1, float x2, float y2, float x3, float y3,
                             TPoint* points, int n, TFPoint* exact = nullptr);

// One pen-drawn arc of the circle through the three points, from the first
// point to the second, passing the third. Nothing without a usable centre.
void DrawArcThrough3Points(TDrawEngine* d, float x1, float y1, float x2, float y2, float x3, float y3);

// The number of a tuplet at (x, y) in bold italic "Times New Roman". With
// useBackground the box behind it is cleared in the background colour first.
void DrawTupletNumber(TDrawEngine* d, float x, float y, int number, bool useBackground);
// How far a tuplet number's figures reach above and below the height
// DrawTupletNumber is given, in rows as the page draws them: from the
// figures' outlines at the size it draws them.
struct TTupletNumberInk {
    float above, below;
};
TTupletNumberInk TupletNumberInkRows();
// How far the figures of the tuplet number `number` reach across from where
// DrawTupletNumber starts its text, in columns as the page draws them: from
// the figures' outlines at the size it draws them.
struct TTupletNumberAcross {
    float left, right;
};
TTupletNumberAcross TupletNumberInkColumns(int number);
// Where DrawTupletNumber starts the text of `number`, in pixels, for its
// figures' ink to stand centred across on `middle`, columns being W pixels
// wide. The canvas starts text on a whole pixel.
float TupletNumberStartCentredOn(int number, float middle, float W);
// Test hook: a factor on the tuplet number's size (1 normally), as a larger
// number would have it.
float& TupletNumberSizeScaleForTest();

// Centre (cx, cy) of the circle through three points, exact; false when the
// points are on one vertical line, nearly collinear, or give no centre that
// can be drawn.
bool ExactCircleCentre(const TPoint& first, const TPoint& second, const TPoint& third, double& cx, double& cy);
// Pen arc about the centre (cx, cy), counter-clockwise on the page from start
// to end: a polyline through its samples on whole pixels, so that it starts
// and ends on the points given however the centre falls between pixels.
void DrawArcFromCentre(double cx, double cy, const TPoint& start, const TPoint& end);
// n samples of the circle about the centre between the two points, by angle
// about the centre (y downwards, so increasing angles run clockwise): from the
// first point's angle to the second's, unwrapped across the left-hand side and
// ordered from the smaller angle unless the second lies below and the first above.
// With `exact`, the samples before they were rounded go there too.
void SampleCircleArc(const TPoint& centre, const TPoint& first, const TPoint& second, TPoint* points, int n,
                     TFPoint* exact = nullptr);
// The midpoint of two points.
TFPoint MidPointF(const TPoint& a, const TPoint& b);
