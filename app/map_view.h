// The sculpt map itself, enlarged, with the pixels one level of detail reads
// marked: those keep their colour and a frame, the rest are dimmed, so a
// creator sees which pixels shape the model at that level and which are
// ignored. Hovering a pixel names the grid vertices that read it and its
// colour as the position X, Y, Z it gives.
#pragma once

#include <QImage>
#include <QWidget>

#include <optional>
#include <vector>

#include "sculpt/sculpt_map.h"

namespace vorlan::app {

class MapView : public QWidget {
    Q_OBJECT
public:
    explicit MapView(QWidget* parent = nullptr);

    // The map as the world reads it (row 0 at the bottom); no pixel is marked
    // until setReads.
    void setMap(sculpt::Pixels map);
    // The pixel each vertex of an S x T grid reads, row by row from row 0, each
    // row from column 0 (sculpt::levelPixels).
    void setReads(sculpt::GridSize grid, const std::vector<sculpt::PixelPosition>& reads);
    // Nothing to show.
    void clear();

    const sculpt::Pixels& map() const { return m_map; }
    // Whether a vertex reads the pixel.
    bool isRead(sculpt::PixelPosition pixel) const;
    // The text hovering the pixel shows: the vertices that read it (or that
    // none does) and its colour as the position it gives.
    QString pixelText(sculpt::PixelPosition pixel) const;
    // The pixel under a point of the widget, if any.
    std::optional<sculpt::PixelPosition> pixelAt(QPoint point) const;
    // The widget point at the pixel's centre.
    QPoint pixelCentre(sculpt::PixelPosition pixel) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Where the map is drawn: as large as the widget allows, its shape kept.
    QRectF mapRect() const;
    std::size_t pixelIndex(sculpt::PixelPosition pixel) const {
        return static_cast<std::size_t>(pixel.y) * static_cast<std::size_t>(m_map.width) +
               static_cast<std::size_t>(pixel.x);
    }

    sculpt::Pixels m_map;
    QImage m_image;  // the map as seen, top row first
    sculpt::GridSize m_grid;
    // Per pixel: the first vertex (r * (T + 1) + c) that reads it, or -1, and
    // how many do.
    std::vector<int> m_firstReader;
    std::vector<int> m_readers;
};

}  // namespace vorlan::app
