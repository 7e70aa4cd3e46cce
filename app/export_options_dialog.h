// What "Export Sculpt Map ..." asks before it writes: the map's type (the one
// recognised from the grid preselected), the picture's size (twice the grid's
// quads each way by default), the prim's flags and metres per model unit, and
// whether to write the LSL set-up script beside the map; and the export itself
// with those choices, as `vorlan-cli sculpt export` makes it.
#pragma once

#include <QDialog>

#include <string>

#include "app/sculpt_panel.h"
#include "preview/document/sculpt_files.h"
#include "sculpt/map_export.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

namespace vorlan::preview {
class ObjDocument;
}

namespace vorlan::app {

struct SculptExportChoice {
    sculpt::ExportOptions options;    // the type when another than the recognised one, the size
    preview::SculptPrimOptions prim;  // the flags and scale the check and the script use
    bool writeLsl = false;            // the script as the map's name with ".lsl"
};

// Object names of its parts: "exportTypeBox", "exportWidthBox",
// "exportHeightBox", "exportMirrorBox", "exportInvertBox", "exportScaleXBox",
// "exportScaleYBox", "exportScaleZBox", "exportLslBox", "exportButtons".
class ExportOptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit ExportOptionsDialog(QWidget* parent = nullptr);

    // The choices for an export of `grid` to `mapPath`: the type and the size
    // start from the grid; the flags, the scale and the script stay as last chosen.
    void prepare(const sculpt::Grid& grid, const std::string& mapPath);
    SculptExportChoice choice() const;

private:
    sculpt::SculptType m_recognised = sculpt::SculptType::Sphere;
    QComboBox* m_typeBox = nullptr;
    QSpinBox* m_widthBox = nullptr;
    QSpinBox* m_heightBox = nullptr;
    QCheckBox* m_mirrorBox = nullptr;
    QCheckBox* m_invertBox = nullptr;
    QDoubleSpinBox* m_scaleXBox = nullptr;
    QDoubleSpinBox* m_scaleYBox = nullptr;
    QDoubleSpinBox* m_scaleZBox = nullptr;
    QCheckBox* m_lslBox = nullptr;
};

// The shown model written to `mapPath` with `choice`, then the world's check
// of the map on its prim and the set-up script beside it when chosen: the
// same calls, so the same bytes, as vorlan-cli's sculpt export. Errors as
// ObjDocument::exportSculptMap's; nothing is written for a refused model.
SculptExport exportSculptMap(const preview::ObjDocument& document, const std::string& mapPath,
                             const SculptExportChoice& choice);

}  // namespace vorlan::app
