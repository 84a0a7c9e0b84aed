/*
 * Supplies the toolbar's icons and the program's own icon, painted in code so that no image files
 * are needed. ToolBarIcon asks the desktop theme for a named icon and hands it a drawing from Draw
 * as the fallback. AppIcon paints one picture at several sizes. The shapes are laid out on a grid
 * of 32 by 32 units, and the small helpers set their own pen, which stays in force for whatever is
 * drawn next.
 */
#include "shell/app/VelIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cmath>

#include "resources/CommandIds.h"

namespace {

// The side of a toolbar pixmap and of the grid the coordinates in Draw are measured on; changing
// it alone would crop the drawings or leave a margin, not scale them.
constexpr int Size = 32;
const QColor Ink(0x30, 0x3a, 0x46);
const QColor Paper(0xfb, 0xfb, 0xf7);
const QColor Accent(0x2f, 0x74, 0xc0);
const QColor Warm(0xe0, 0x9a, 0x2b);

// A sheet with its top right corner cut off by 6 units: for QRectF(7, 3, 18, 26) the cut runs from
// (19, 3) to (25, 9). It is filled, so it hides what lies beneath, and leaves the Paper brush and
// Ink pen set.
void Page(QPainter& p, QRectF r)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 6, r.top());
    path.lineTo(r.right(), r.top() + 6);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setBrush(Paper);
    p.setPen(QPen(Ink, 2));
    p.drawPath(path);
}

// Rules start 8 units below the top, 5 apart: a page with its top at 3 gets them at 11, 16 and 21.
// The count is not checked against the height.
void Lines(QPainter& p, QRectF r, int count)
{
    p.setPen(QPen(Accent, 2));
    for (int i = 0; i < count; ++i) {
        const qreal y = r.top() + 8 + i * 5;
        p.drawLine(QPointF(r.left() + 4, y), QPointF(r.right() - 4, y));
    }
}

// The handle runs down to the right at 45 degrees. The factor 0.7 is close to the cosine of that
// angle, so it starts on the rim: centre 13 and radius 8 give a line from 18.6 to 27.4 on both
// axes. Without a brush the lens stays clear.
void Magnifier(QPainter& p, QPointF centre, qreal radius)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Ink, 3));
    p.drawEllipse(centre, radius, radius);
    p.drawLine(
        centre + QPointF(radius * 0.7, radius * 0.7), centre + QPointF(radius * 1.8, radius * 1.8));
}

// The head is two strokes from the tip, 6 units back and 5 to either side. From (26, 20) to (26,
// 30), d is (0, 1) and n is (-1, 0), so the strokes end at (21, 24) and (31, 24).
void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour)
{
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    // The lower bound of 1 avoids dividing by zero when both points coincide.
    const QPointF d = (to - from) / std::max(1.0, std::hypot((to - from).x(), (to - from).y()));
    const QPointF n(-d.y(), d.x());
    p.drawLine(to, to - d * 6 + n * 5);
    p.drawLine(to, to - d * 6 - n * 5);
}

// Later shapes cover earlier ones, so the order within a case matters. An unknown number paints
// nothing and the pixmap stays transparent.
void Draw(QPainter& p, int id)
{
    switch (id) {
    case CM_FILENEW:
        Page(p, QRectF(7, 3, 18, 26));
        Arrow(p, QPointF(26, 20), QPointF(26, 30), Warm);
        break;
    case CM_FILEOPEN:
        p.setPen(QPen(Ink, 2));
        p.setBrush(Warm);
        p.drawRect(QRectF(3, 9, 26, 18));
        p.setBrush(QColor(0xf4, 0xc0, 0x5e));
        p.drawPolygon(
            QPolygonF({ QPointF(3, 27), QPointF(9, 14), QPointF(31, 14), QPointF(29, 27) }));
        break;
    case CM_FILESAVE:
        p.setPen(QPen(Ink, 2));
        p.setBrush(Accent);
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
        p.setBrush(Paper);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.drawRect(QRectF(8, 18, 16, 10));
        break;
    case CM_EDITCUT:
        p.setPen(QPen(Ink, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(10, 24), 4, 4);
        p.drawEllipse(QPointF(22, 24), 4, 4);
        p.drawLine(QPointF(12, 21), QPointF(22, 4));
        p.drawLine(QPointF(20, 21), QPointF(10, 4));
        break;
    case CM_EDITCOPY:
        Page(p, QRectF(4, 3, 16, 20));
        // Overlaps the first sheet and, being filled, appears to lie on top of it.
        Page(p, QRectF(12, 9, 16, 20));
        break;
    case CM_EDITPASTE:
        p.setPen(QPen(Ink, 2));
        p.setBrush(Warm);
        p.drawRoundedRect(QRectF(5, 5, 20, 24), 2, 2);
        p.setBrush(Ink);
        p.drawRect(QRectF(11, 3, 8, 5));
        Page(p, QRectF(13, 12, 15, 18));
        break;
    case CM_EDITUNDO: {
        QPainterPath path;
        path.moveTo(8, 14);
        path.cubicTo(14, 4, 30, 8, 26, 22);
        p.setPen(QPen(Ink, 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.setBrush(Ink);
        p.drawPolygon(QPolygonF({ QPointF(3, 8), QPointF(13, 9), QPointF(6, 18) }));
        break;
    }
    case CM_EDITFIND:
        Magnifier(p, QPointF(13, 13), 8);
        break;
    case CM_EDITFINDNEXT:
        Magnifier(p, QPointF(11, 11), 7);
        Arrow(p, QPointF(18, 26), QPointF(30, 26), Accent);
        break;
    case CM_EDITREPLACE:
        Magnifier(p, QPointF(11, 11), 7);
        Arrow(p, QPointF(30, 8), QPointF(30, 24), Warm);
        break;
    case CM_NOTEADD:
        Page(p, QRectF(4, 3, 20, 26));
        Lines(p, QRectF(4, 3, 20, 26), 2);
        p.setPen(QPen(Warm, 4));
        p.drawLine(QPointF(24, 18), QPointF(24, 30));
        p.drawLine(QPointF(18, 24), QPointF(30, 24));
        break;
    case CM_TIMESTAMP:
        p.setPen(QPen(Ink, 2));
        p.setBrush(Paper);
        p.drawEllipse(QPointF(16, 16), 12, 12);
        p.setPen(QPen(Accent, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 16), QPointF(16, 8));
        p.drawLine(QPointF(16, 16), QPointF(22, 19));
        break;
    case CM_FILEPRINT:
        p.setPen(QPen(Ink, 2));
        Page(p, QRectF(9, 3, 14, 10));
        // The body, from 12 to 23, covers the lower edge of the upper sheet, which ends at 13; the
        // sheet drawn next starts at 19 and lies over the body. The outline uses the pen Page
        // left.
        p.setBrush(QColor(0x9a, 0xa4, 0xb0));
        p.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
        Page(p, QRectF(9, 19, 14, 10));
        break;
    case CM_FILEPRINTPREVIEW:
        Page(p, QRectF(4, 3, 20, 26));
        Lines(p, QRectF(4, 3, 20, 26), 3);
        Magnifier(p, QPointF(20, 19), 6);
        break;
    case CM_HELPCONTENTS: {
        p.setPen(QPen(Ink, 2));
        p.setBrush(Accent);
        p.drawEllipse(QPointF(16, 16), 13, 13);
        QFont font = p.font();
        // Set in pixels, so the question mark fits the circle whatever the screen's resolution.
        font.setPixelSize(20);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Paper);
        p.drawText(QRectF(0, 0, Size, Size), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    default:
        break;
    }
}

// Names from the freedesktop icon naming scheme. Null means the command has no icon at all, so a
// case added to Draw needs one here too, or its drawing is never used.
const char* ThemeName(int id)
{
    switch (id) {
    case CM_FILENEW:
        return "document-new";
    case CM_FILEOPEN:
        return "document-open";
    case CM_FILESAVE:
        return "document-save";
    case CM_EDITCUT:
        return "edit-cut";
    case CM_EDITCOPY:
        return "edit-copy";
    case CM_EDITPASTE:
        return "edit-paste";
    case CM_EDITUNDO:
        return "edit-undo";
    case CM_EDITFIND:
        return "edit-find";
    case CM_EDITFINDNEXT:
        return "go-next";
    case CM_EDITREPLACE:
        return "edit-find-replace";
    case CM_NOTEADD:
        return "list-add";
    case CM_TIMESTAMP:
        return "appointment-new";
    case CM_FILEPRINT:
        return "document-print";
    case CM_FILEPRINTPREVIEW:
        return "document-print-preview";
    case CM_HELPCONTENTS:
        return "help-contents";
    default:
        return nullptr;
    }
}

QIcon Drawn(int id)
{
    QPixmap pixmap(Size, Size);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    Draw(p, id);
    return QIcon(pixmap);
}

} // namespace

// The fallback is painted on each call, even if the theme has the icon, because arguments are
// evaluated first.
QIcon ToolBarIcon(int id)
{
    const char* name = ThemeName(id);
    if (!name)
        return {};
    return QIcon::fromTheme(QString::fromLatin1(name), Drawn(id));
}

QIcon AppIcon()
{
    QIcon icon;
    // Each size is painted afresh rather than scaled from a bitmap, so edges stay sharp.
    for (int size : { 16, 32, 48, 64, 128, 256 }) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The divisor is a floating-point number on purpose: 16 / 32 in integers would be 0. Pens
        // scale as well: 1.5 units become 0.75 pixels at size 16 and 12 at 256.
        p.scale(size / 32.0, size / 32.0);
        // A stack of notes with a pencil-coloured tab.
        p.setPen(QPen(Ink, 1.5));
        // The rear note comes first; the front one, shifted left and down, covers most of it.
        p.setBrush(QColor(0xd8, 0xe6, 0xf5));
        p.drawRoundedRect(QRectF(7, 3, 22, 25), 2, 2);
        p.setBrush(Paper);
        p.drawRoundedRect(QRectF(3, 6, 22, 24), 2, 2);
        p.setPen(QPen(Accent, 2));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(7, 13 + i * 4), QPointF(21, 13 + i * 4));
        // The tab goes on last, without an outline, over the top 4 units of the front note; the
        // first ruled line, at 13, stays clear of it.
        p.setPen(Qt::NoPen);
        p.setBrush(Warm);
        p.drawRect(QRectF(3, 6, 22, 4));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
