// The sculpt workbench beside the preview: while a sculpt map is open, its
// type, mirror and invert flags and the level of detail drawn (each change
// draws the map again at once, the camera kept); the level the world draws at
// a camera distance for a prim size and a viewer's LOD factor, and the
// distances at which it changes; the world's verdict on the map in plain
// sentences; the map itself with the pixels the level reads marked. After an
// export, its report. The window shows the panel only while it has one of
// these to show.
#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "preview/document/sculpt_files.h"
#include "sculpt/world_check.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;

namespace vorlan::preview {
class ObjDocument;
}

namespace vorlan::app {

class MapView;

// An export the window wrote: the map, its report, the world's check of the
// map on the prim, and the set-up script when one was written.
struct SculptExport {
    std::string map;
    sculpt::ExportResult result;
    preview::SculptPrimOptions prim;
    sculpt::WorldCheck world;
    std::optional<std::string> lsl;
};

// Object names of its parts: the groups "mapGroup", "distanceGroup",
// "verdictGroup", "pixelsGroup", "exportGroup"; "typeBox", "mirrorBox",
// "invertBox", "levelBox"; "primSizeXBox", "primSizeYBox", "primSizeZBox",
// "distanceBox", "lodFactorBox", "byDistanceBox", "distanceLevelLabel",
// "levelChangesLabel"; "verdictLabel"; "mapView", "pixelsLabel";
// "exportReportLabel".
class SculptPanel : public QWidget {
    Q_OBJECT
public:
    // `document` is the window's; `pictures` reads the maps. Both outlive the panel.
    SculptPanel(preview::ObjDocument& document, const preview::PictureReaders& pictures, QWidget* parent = nullptr);
    ~SculptPanel() override;

    // The window's open of a sculpt map: the map read and checked as the world
    // will have it, then opened in the document at the highest level with its
    // stored type or the guess (`afterLoad` as ObjDocument::openSculptMap
    // calls it), drawn as the placeholder sphere where the world draws that.
    // A map that cannot be read changes nothing and reaches the caller.
    void openMap(const std::string& mapPath, const std::function<void()>& afterLoad);
    // Another document is open: nothing of the map or an export is shown.
    void clear();
    // Shows an export's report and verdict; a map opened later takes the
    // export's prim size.
    void showExport(const SculptExport& exported);

    // Whether there is a map or an export to show.
    bool hasContent() const { return m_mapPath.has_value() || m_exported; }
    const std::optional<std::string>& mapPath() const { return m_mapPath; }
    // The level drawn: 0 (6 sides) to 3 (32 sides).
    int level() const;
    // The world's check of the open map with the chosen type and flags.
    const sculpt::WorldCheck& check() const { return m_check; }
    MapView* mapView() const { return m_mapView; }

signals:
    // hasContent may have changed.
    void contentChanged();

private:
    void createControls();
    // The panel's first two groups, filled with their controls.
    QGroupBox* createMapGroup();
    QGroupBox* createDistanceGroup();
    void connectControls();
    // A control's change, at its dispatch edge.
    void typeOrFlagsChanged();
    void levelChosen();
    void distanceChanged();
    // The map checked again with the chosen type and flags.
    void checkMap();
    // The document's model made again from the map at the chosen level, with
    // the chosen mode kept.
    void drawLevel();
    // The controls and views that follow from the check and the choices.
    void showLevels();
    void showDistance();
    // The type box's tooltip: the map's own type and where it came from.
    void showTypeSource();
    void showVerdict();
    void showReads();

    sculpt::SculptType chosenType() const;
    sculpt::Vec3 primSize() const;
    float lodFactor() const;
    preview::SculptImportOptions importOptions() const;

    preview::ObjDocument& m_document;
    const preview::PictureReaders& m_pictures;
    std::optional<std::string> m_mapPath;
    sculpt::WorldCheck m_check;
    // The type the map gave (its text chunk or the guess), and how.
    sculpt::SculptType m_mapType = sculpt::SculptType::Sphere;
    std::string m_typeSource;
    bool m_exported = false;
    // The prim size each map exported in this run was given, by the map's name.
    std::map<std::string, sculpt::Vec3> m_exportedSizes;
    // Set while the panel sets its own controls, whose signals then do nothing.
    bool m_updating = false;

    QGroupBox* m_mapGroup = nullptr;
    QComboBox* m_typeBox = nullptr;
    QCheckBox* m_mirrorBox = nullptr;
    QCheckBox* m_invertBox = nullptr;
    QComboBox* m_levelBox = nullptr;
    QGroupBox* m_distanceGroup = nullptr;
    QDoubleSpinBox* m_primSizeXBox = nullptr;
    QDoubleSpinBox* m_primSizeYBox = nullptr;
    QDoubleSpinBox* m_primSizeZBox = nullptr;
    QDoubleSpinBox* m_distanceBox = nullptr;
    QDoubleSpinBox* m_lodFactorBox = nullptr;
    QCheckBox* m_byDistanceBox = nullptr;
    QLabel* m_distanceLevelLabel = nullptr;
    QLabel* m_levelChangesLabel = nullptr;
    QGroupBox* m_verdictGroup = nullptr;
    QLabel* m_verdictLabel = nullptr;
    QGroupBox* m_pixelsGroup = nullptr;
    MapView* m_mapView = nullptr;
    QLabel* m_pixelsLabel = nullptr;
    QGroupBox* m_exportGroup = nullptr;
    QLabel* m_exportReportLabel = nullptr;
};

}  // namespace vorlan::app
