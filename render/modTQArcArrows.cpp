/*
 * Draws ten curved arrows, each a piece of an ellipse with an arrow head, sized from the main
 * view's cell and the cell's size factor. Each public drawer passes one TArc member to
 * DrawArcArrow. DrawArcArrow picks the ellipse's centre and radii and a pen width, then draws the
 * arc between the rays through two chosen points. ArcHeadPoints then gives the head's tip and the
 * point it opens toward for DrawArrowHead. The pen width is saved before drawing and set back at
 * the end, so the shared pen state is unchanged for the caller.
 */
#include "render/modTQArcArrows.h"

#include "render/modTQCvsDraw.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQMainView.h"

namespace {

// Each member picks one branch in all three switches. C to F end their arcs on the ellipse's axis
// points; the others use points at half the radii, which only fix the rays the arc runs between.
enum TArc { arcC, arcD, arcE, arcF, arcA, arcB, arcG, arcH, arcI, arcJ };

struct TPointF {
    float x, y;
};

// The ellipse's bounding box is cx ± rx by cy ± ry, the box handed to DrawArc.
struct TArcEllipse {
    float cx, cy, rx, ry;
};

// The head of an arrow: its tip, and the point it opens toward.
struct TArcHead {
    TPointF tip, open;
};

// Where the head of member which stands on its ellipse e: at the arc's end
// when set, else at its start; d is the cell's size past 1, q the head's
// opening.
TArcHead ArcHeadPoints(TArc which, const TArcEllipse& e, bool set, float d, float q, float W, float H) {
    // All offsets are fractions of the cell (W, H) that grow with d, so at size factor 1 (d = 0)
    // only the constant fractions remain. q both spreads the head and places its opening point.
    const float cx = e.cx, cy = e.cy, rx = e.rx, ry = e.ry;
    TPointF tip{}, open{};
    switch (which) {
    case arcC:
        if (set) {
            // With set, the tip is the ellipse's rightmost point (cx + rx, cy), where the arc
            // ends, and the opening lies just inside it and q below.
            tip = {cx + rx, cy}, open = {cx + 0.98f * rx, cy + q};
        } else {
            // Without set, the tip sits near the arc's start at the bottom of the ellipse, pulled
            // left by a fraction of the cell, and the opening is q to its right.
            tip = {cx - (0.15f + 0.1f * d) * W, cy + ry - 0.005f * d * H};
            open = {tip.x + q, tip.y - 0.25f * q};
        }
        break;
    case arcD:
        if (set) {
            tip = {cx - rx, cy}, open = {cx - 0.98f * rx, cy + q};
        } else {
            tip = {cx + (0.15f + 0.2f * d) * W, cy + ry};
            open = {tip.x - q, tip.y - 0.25f * q};
        }
        break;
    case arcE:
        if (set) {
            tip = {cx + (0.15f + 0.2f * d) * W, cy - ry}, open = {tip.x - q, tip.y};
        } else {
            tip = {cx - rx - 0.01f * W, cy}, open = {cx - rx, cy - q};
        }
        break;
    case arcF:
        if (set) {
            tip = {cx - (0.15f + 0.2f * d) * W, cy + ry - (0.7f + 0.79f * d) * H}, open = {tip.x + q, tip.y};
        } else {
            tip = {cx - rx + (1.29f + 1.6f * d) * W, cy}, open = {cx - rx + (1.28f + 1.6f * d) * W, cy - q};
        }
        break;
    case arcA: {
        const float tx = cx - rx / 2 - (0.106f + 0.13f * d) * W;
        if (set) {
            tip = {tx, cy - ry / 2 - (0.07f + 0.1f * d) * H}, open = {tip.x - 0.4f * q, tip.y + 0.5f * q};
        } else {
            tip = {tx, cy - ry / 2 + (0.36f + 0.5f * d) * H}, open = {tip.x - 0.4f * q, tip.y - 0.5f * q};
        }
        break;
    }
    case arcB:
        if (set) {
            tip = {cx - rx / 2 + (0.7f + 0.95f * d) * W, cy - ry / 2 - (0.07f + 0.1f * d) * H};
            open = {tip.x + 0.4f * q, tip.y + 0.5f * q};
        } else {
            tip = {cx - rx / 2 + (0.7f - 0.13f * d) * W, cy - ry / 2 + (0.36f - 0.1f * d) * H};
            open = {tip.x + 0.4f * q, tip.y - 0.5f * q};
        }
        break;
    case arcG:
        if (set) {
            tip = {cx - rx / 2 + (0.55f + d) * W, cy - 0.36f * ry - (0.05f + 0.12f * d) * H};
            open = {tip.x - 0.4f * q, tip.y - 0.3f * q};
        } else {
            tip = {cx - rx / 2 - (0.15f + 0.2f * d) * W, cy - 0.36f * ry - (0.04f + 0.12f * d) * H};
            open = {tip.x + 0.4f * q, tip.y - 0.35f * q};
        }
        break;
    case arcH: {
        const float ty = cy - 0.36f * ry + (0.2f + 0.42f * d) * H;
        if (set) {
            tip = {cx - rx / 2 - (0.11f + 0.2f * d) * W, ty}, open = {tip.x + 0.4f * q, tip.y + 0.25f * q};
        } else {
            tip = {cx - rx / 2 + (0.55f + d) * W, ty}, open = {tip.x - 0.4f * q, tip.y + 0.2f * q};
        }
        break;
    }
    case arcI:
        tip = {cx - rx / 2 + (0.42f + 0.95f * d) * W, cy - ry / 2 - (0.07f + 0.1f * d) * H};
        open = {tip.x + 0.4f * q, tip.y + 0.5f * q};
        break;
    case arcJ:
        tip = {cx - rx / 2 + (0.42f + 0.95f * d) * W, cy - ry / 2 + (0.27f + 0.5f * d) * H};
        open = {tip.x + 0.4f * q, tip.y - 0.5f * q};
        break;
    }
    return {tip, open};
}

// One member of the family: its ellipse, the piece of it drawn and the head.
void DrawArcArrow(TArc which, float x, float y, const TCell& cell, uint8_t endFlag, float k) {
    // W and H are read from the main view on every call, so the arrows follow the cell size in use
    // at drawing time.
    const float W = static_cast<float>(MainView()->GetCellWidth());
    const float H = static_cast<float>(MainView()->GetCellHeight());
    const float s = cell.fontSizeR;
    // d is the size factor past 1. For example, fontSizeR 1.5 gives d = 0.5, which widens rxCD
    // from 0.55 W k to 0.95 W k.
    const float d = s - 1.0f;
    const bool set = endFlag != 0;

    // p scales the pen: C and D use 0.8, every other member 0.6.
    float p = 0.6f;
    float cx = 0.0f, cy = 0.0f, rx = 0.0f, ry = 0.0f;
    const float rxCD = (0.55f + 0.8f * d) * W * k, ryCD = (0.35f + 0.4f * d) * H * k;
    const float rxEF = (0.65f + 0.8f * d) * W * k, ryEF = (0.35f + 0.4f * d) * H * k;
    const float rxAB = (0.6f + 0.8f * d) * W * k, ryAB = (0.3f + 0.4f * d) * H * k;
    const float rxG = (0.4f + 0.8f * d) * W * k, ryG = (0.2f + 0.4f * d) * H * k;
    // head is the head's length as a fraction of W s k: 0.1 for G, H and J, 0.15 for the rest.
    float head = 0.15f;
    switch (which) {
    case arcC:
        p = 0.8f;
        // Worked case: W 20, H 30, fontSizeR 1 and k 1 give d 0, so C is centred at (x + 6, y +
        // 18) with radii 11 and 10.5.
        cx = x + (0.3f - 0.3f * d) * W * k, cy = y + (0.6f - 0.4f * d) * H * k, rx = rxCD, ry = ryCD;
        break;
    case arcD:
        p = 0.8f;
        cx = x + (0.8f + 0.3f * d) * W * k, cy = y + (0.6f - 0.4f * d) * H * k, rx = rxCD, ry = ryCD;
        break;
    case arcE:
        cx = x + (0.8f + 0.3f * d) * W * k, cy = y + (0.91f - 0.1f * d) * H * k, rx = rxEF, ry = ryEF;
        break;
    case arcF:
        cx = x + (0.2f - 0.3f * d) * W * k, cy = y + 0.95f * H * k, rx = rxEF, ry = ryEF;
        break;
    case arcA:
        cx = x + (1.0f + 0.7f * d) * W * k, cy = y + (0.72f - 0.2f * d) * H * k, rx = rxAB, ry = ryAB;
        break;
    case arcB:
        cx = x + (0.0f - 0.7f * d) * W * k, cy = y + (0.72f - 0.3f * d) * H * k, rx = rxAB, ry = ryAB;
        break;
    case arcG:
        head = 0.1f;
        cx = x + 0.5f * W * k, cy = y + (1.05f + 0.22f * d) * H * k, rx = rxG, ry = ryG;
        break;
    case arcH:
        head = 0.1f;
        cx = x + 0.5f * W * k, cy = y + (0.72f - 0.4f * d) * H * k, rx = rxG, ry = ryG;
        break;
    case arcI:
        cx = x + 0.5f * W * k, cy = y + (0.75f - 0.37f * d) * H * k, rx = rxG, ry = ryG;
        break;
    case arcJ:
        head = 0.1f;
        cx = x + 0.5f * W * k, cy = y + (0.77f - 0.3f * d) * H * k, rx = rxG, ry = ryG;
        break;
    }

    const int savedPen = GetPenWidth();
    // The width before scaling is 0.027 s p k, which is 0.0216 for C at s 1 and k 1.
    SetPenWidthScaled(0.027f * s * p * k);

    // The arc runs counter-clockwise from the ray through the start point to
    // the ray through the end point.
    TPointF a{}, b{};
    switch (which) {
    case arcC: a = {cx, cy + ry}, b = {cx + rx, cy}; break;
    case arcD: a = {cx - rx, cy}, b = {cx, cy + ry}; break;
    case arcE: a = {cx, cy - ry}, b = {cx - rx, cy}; break;
    case arcF: a = {cx + rx, cy}, b = {cx, cy - ry}; break;
    case arcA: a = {cx - rx / 2, cy - ry / 2}, b = {cx - rx / 2, cy + ry / 2}; break;
    case arcB: a = {cx + rx / 2, cy + ry / 2}, b = {cx + rx / 2, cy - ry / 2}; break;
    case arcG: a = {cx + rx / 2, cy - ry / 2}, b = {cx - rx / 2, cy - ry / 2}; break;
    case arcH: a = {cx - rx / 2, cy + ry / 2}, b = {cx + rx / 2, cy + ry / 2}; break;
    case arcI: a = {cx - rx / 2, cy - ry / 2}, b = {cx + rx / 2, cy - ry / 2}; break;
    case arcJ: a = {cx + rx / 2, cy + ry / 2}, b = {cx - rx / 2, cy + ry / 2}; break;
    }
    // For C the start (cx, cy + ry) is the box's bottom point and the end (cx + rx, cy) its right
    // point, so the counter-clockwise run covers the lower right quarter.
    DrawArc(cx - rx, cy - ry, cx + rx, cy + ry, a.x, a.y, b.x, b.y);

    // The head: its tip, and the point it opens toward.
    const float q = 0.08f * W * s * k;
    const float size = head * W * s * k;
    const TArcHead h = ArcHeadPoints(which, {cx, cy, rx, ry}, set, d, q, W, H);
    DrawArrowHead(h.tip.x, h.tip.y, h.open.x, h.open.y, size);

    SetPenWidth(savedPen);
}

} // namespace

// Each public drawer forwards its position, cell, end flag and scale unchanged to DrawArcArrow
// with its own TArc member.
void DrawCurvedArrowVectorC(TDrawEngine*, float x, float y, const TCell& cell, uint8_t endFlag, float k) {
    DrawArcArrow(arcC, x, y, cell, endFlag, k);
}
void DrawCurvedArrowVectorD(TDrawEngine*, float x, float y, const TCell& cell, uint8_t endFlag, float k) {
    DrawArcArrow(arcD, x, y, cell, endFlag, k);
}
void DrawCurvedArrowVectorE(TDrawEngine*, float x, float y, const TCell& cell, uint8_t endFlag, float k) {
    DrawArcArrow(arcE, x, y, cell, endFlag, k);
}
void DrawCurvedArrowVectorF(TDrawEngine*, float x, float y, const TCell& cell, uint8_t endFlag, float k) {
    DrawArcArrow(arcF, x, y, cell, endFlag, k);
}
void DrawCurvedArrowVectorA(TDrawEngine*, float x, float y, const TCell& cell, uint8_t endFlag, float k) {
    DrawArcArrow(arcA, x, y, cell, endFlag, k);
}
void DrawCurvedArrowVectorB(TDrawEngine*, float x, float y, const TCell& cell, uint8_t endFlag, float k) {
    DrawArcArrow(arcB, x, y, cell, endFlag, k);
}
void DrawCurvedArrowVectorG(TDrawEngine*, float x, float y, const TCell& cell, uint8_t endFlag, float k) {
    DrawArcArrow(arcG, x, y, cell, endFlag, k);
}
void DrawCurvedArrowVectorH(TDrawEngine*, float x, float y, const TCell& cell, uint8_t endFlag, float k) {
    DrawArcArrow(arcH, x, y, cell, endFlag, k);
}
void DrawCurvedArrowVectorI(TDrawEngine*, float x, float y, const TCell& cell, uint8_t endFlag, float k) {
    DrawArcArrow(arcI, x, y, cell, endFlag, k);
}
void DrawCurvedArrowVectorJ(TDrawEngine*, float x, float y, const TCell& cell, uint8_t endFlag, float k) {
    DrawArcArrow(arcJ, x, y, cell, endFlag, k);
}
