/*
 * Draws a sculpt map enlarged and answers which grid vertices read a given pixel. setMap stores
 * the pixels and an image of them and drops the old marks; setReads then counts the readers per
 * pixel, so it has to come after setMap. Painting, hit testing and pixelCentre take their geometry
 * from mapRect, which keeps what is drawn and what is hovered in step. Map rows count up from the
 * bottom while widget and image rows count down, hence the repeated height - 1 - y.
 */
#include "app/map_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace vorlan::app {

namespace {

QString coordinate(std::uint8_t channel) { return QString::number(sculpt::channelCoordinate(channel), 'f', 3); }

}  // namespace

MapView::MapView(QWidget* parent) : QWidget(parent) {
    // Without tracking, move events arrive only while a button is held, and plain hovering would
    // show no text.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void MapView::setMap(sculpt::Pixels map) {
    m_map = std::move(map);
    m_image = QImage(m_map.width, m_map.height, QImage::Format_RGB32);
    for (int y = 0; y < m_map.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(m_map.height - 1 - y));
        for (int x = 0; x < m_map.width; ++x) {
            const sculpt::Rgb& c = m_map.at(x, y);
            line[x] = qRgb(c.r, c.g, c.b);
        }
    }
    // Resizes the per-pixel tables to the new map. isRead, pixelText and paintEvent index them by
    // the map's size, so they must change together with it.
    setReads({}, {});
    updateGeometry();
}

void MapView::setReads(sculpt::GridSize grid, const std::vector<sculpt::PixelPosition>& reads) {
    m_grid = grid;
    const std::size_t count = static_cast<std::size_t>(m_map.width) * static_cast<std::size_t>(m_map.height);
    m_firstReader.assign(count, -1);
    m_readers.assign(count, 0);
    for (std::size_t vertex = 0; vertex < reads.size(); ++vertex) {
        const sculpt::PixelPosition pixel = reads[vertex];
        if (pixel.x < 0 || pixel.y < 0 || pixel.x >= m_map.width || pixel.y >= m_map.height) continue;
        const std::size_t at = pixelIndex(pixel);
        // Vertices come in rising order, so the one kept is the lowest. If vertices 0 and 1 both
        // read a pixel, it ends with first reader 0 and a count of 2.
        if (m_firstReader[at] < 0) m_firstReader[at] = static_cast<int>(vertex);
        ++m_readers[at];
    }
    setToolTip({});
    update();
}

void MapView::clear() { setMap({}); }

bool MapView::isRead(sculpt::PixelPosition pixel) const {
    // An x equal to the width would otherwise index the first pixel of the next row.
    if (pixel.x < 0 || pixel.y < 0 || pixel.x >= m_map.width || pixel.y >= m_map.height) return false;
    return m_readers[pixelIndex(pixel)] > 0;
}

QString MapView::pixelText(sculpt::PixelPosition pixel) const {
    if (pixel.x < 0 || pixel.y < 0 || pixel.x >= m_map.width || pixel.y >= m_map.height) return {};
    const std::size_t at = pixelIndex(pixel);
    const sculpt::Rgb& c = m_map.at(pixel.x, pixel.y);
    QString text = QStringLiteral("Pixel %1, %2").arg(pixel.x).arg(pixel.y);
    const int readers = m_readers[at];
    if (readers == 0) {
        text += QStringLiteral(": not read at this level");
    } else {
        const int first = m_firstReader[at];
        // A row of t quads has t + 1 vertices. With t = 32, vertex 70 is row 70 / 33 = 2, column
        // 70 % 33 = 4.
        const int row = first / (m_grid.t + 1);
        const int column = first % (m_grid.t + 1);
        text += QStringLiteral(": vertex row %1, column %2").arg(row).arg(column);
        if (readers > 1) text += QStringLiteral(" and %1 more").arg(readers - 1);
    }
    text += QStringLiteral("\nRGB %1, %2, %3 = X %4, Y %5, Z %6")
                .arg(c.r)
                .arg(c.g)
                .arg(c.b)
                .arg(coordinate(c.r), coordinate(c.g), coordinate(c.b));
    return text;
}

// Centred across, but kept at the top. A 64 x 64 map in a 300 x 200 widget has scale 3.125, so
// cell 3, size 192 x 192 and left edge 54.
QRectF MapView::mapRect() const {
    if (m_map.width < 1 || m_map.height < 1) return {};
    const double scale = std::min(static_cast<double>(width()) / m_map.width,
                                  static_cast<double>(height()) / m_map.height);
    // Whole screen pixels per map pixel where the map is small, so every map
    // pixel is drawn as a square of the same size.
    const double cell = scale >= 1 ? std::floor(scale) : scale;
    const QSizeF size(cell * m_map.width, cell * m_map.height);
    return {QPointF(std::floor((width() - size.width()) / 2), 0), size};
}

std::optional<sculpt::PixelPosition> MapView::pixelAt(QPoint point) const {
    const QRectF area = mapRect();
    if (area.isEmpty() || !area.contains(QPointF(point) + QPointF(0.5, 0.5))) return std::nullopt;
    const double cell = area.width() / m_map.width;
    // Measures from the middle of the screen pixel; the clamp catches rounding at the far edge.
    // With cell 3 and left edge 54, x = 60 gives 6.5 / 3, map column 2.
    const int x = std::clamp(static_cast<int>((point.x() + 0.5 - area.left()) / cell), 0, m_map.width - 1);
    const int row = std::clamp(static_cast<int>((point.y() + 0.5 - area.top()) / cell), 0, m_map.height - 1);
    return sculpt::PixelPosition{x, m_map.height - 1 - row};
}

QPoint MapView::pixelCentre(sculpt::PixelPosition pixel) const {
    const QRectF area = mapRect();
    if (area.isEmpty()) return {};
    const double cell = area.width() / m_map.width;
    return {static_cast<int>(area.left() + (pixel.x + 0.5) * cell),
            static_cast<int>(area.top() + (m_map.height - 1 - pixel.y + 0.5) * cell)};
}

QSize MapView::sizeHint() const { return {256, heightForWidth(256)}; }

int MapView::heightForWidth(int width) const {
    if (m_map.width < 1 || m_map.height < 1) return 0;
    const double scale = static_cast<double>(width) / m_map.width;
    // Has to follow the same cell rule as mapRect, or the layout would reserve a height the drawn
    // map does not fill.
    const double cell = scale >= 1 ? std::floor(scale) : scale;
    return static_cast<int>(std::ceil(cell * m_map.height));
}

void MapView::paintEvent(QPaintEvent*) {
    const QRectF area = mapRect();
    if (area.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(area, m_image);
    // The pixels no vertex reads, dimmed toward grey.
    painter.fillRect(area, QColor(128, 128, 128, 200));
    const double cell = area.width() / m_map.width;
    const auto square = [&](int x, int y) {
        return QRectF(area.left() + x * cell, area.top() + (m_map.height - 1 - y) * cell, cell, cell);
    };
    // A black frame just outside each pixel read where the pixels are large
    // enough to show it, drawn first so the pixels read next to each other
    // keep their whole colour.
    if (cell >= 3) {
        for (int y = 0; y < m_map.height; ++y)
            for (int x = 0; x < m_map.width; ++x)
                if (m_readers[pixelIndex({x, y})] > 0) painter.fillRect(square(x, y).adjusted(-1, -1, 1, 1), Qt::black);
    }
    // A second pass, because each frame spills one screen pixel onto its neighbours and fills its
    // own square with black.
    for (int y = 0; y < m_map.height; ++y)
        for (int x = 0; x < m_map.width; ++x)
            if (m_readers[pixelIndex({x, y})] > 0) painter.fillRect(square(x, y), m_image.pixelColor(x, m_map.height - 1 - y));
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    const auto pixel = pixelAt(event->position().toPoint());
    const QString text = pixel ? pixelText(*pixel) : QString();
    setToolTip(text);
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint(), text, this);
    QWidget::mouseMoveEvent(event);
}

void MapView::leaveEvent(QEvent* event) {
    setToolTip({});
    QWidget::leaveEvent(event);
}

}  // namespace vorlan::app
