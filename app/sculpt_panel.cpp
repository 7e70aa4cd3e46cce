/*
 * Lets the user set how an open sculpt map is read, checks it against the world's rules and has
 * the shared document draw it. openMap reads and checks the file, fills the controls and loads the
 * model; after that each change of a control leads to one of three handlers, which recheck, redraw
 * and refresh the texts as far as the change requires. The last check's result, m_check, feeds the
 * level captions, the import options and the texts, so it has to be renewed before them.
 * m_updating is set while the panel changes its own controls, which keeps those changes from
 * starting the handlers.
 */
#include "app/sculpt_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <set>

#include "app/application.h"
#include "app/map_view.h"
#include "preview/document/obj_document.h"
#include "sculpt/lsl_script.h"
#include "sculpt/world_rules.h"

namespace vorlan::app {

namespace {

using sculpt::SculptType;

// The order of the entries in the type box. Each entry carries its enum value as item data and is
// looked up by it, so the order can change without touching the rest.
constexpr SculptType kTypes[] = {SculptType::Sphere, SculptType::Torus, SculptType::Plane, SculptType::Cylinder};
constexpr float kDefaultDistance = 5.0f;

QString typeCaption(SculptType type) {
    QString name = QString::fromUtf8(sculpt::typeName(type).data(), static_cast<qsizetype>(sculpt::typeName(type).size()));
    // Needs a name of at least one character, unlike sentence below, which tests for an empty
    // text.
    name[0] = name[0].toUpper();
    return name;
}

// A sentence of the library's, which starts in lower case to follow "Note: ",
// as a sentence of its own.
QString sentence(const std::string& text) {
    QString line = QString::fromStdString(text);
    if (!line.isEmpty()) line[0] = line[0].toUpper();
    if (!line.endsWith(QLatin1Char('.'))) line += QLatin1Char('.');
    return line;
}

QString metres(float value) { return QString::number(value, 'f', 2) + QStringLiteral(" m"); }

// Columns come first: a grid with s = 8 and t = 16 reads "16 x 8 quads".
QString gridCaption(sculpt::GridSize grid) { return QStringLiteral("%1 x %2 quads").arg(grid.t).arg(grid.s); }

QDoubleSpinBox* spinBox(const char* name, double low, double high, double step, int decimals, double value,
                        QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    // Range and decimals come before the value, since the box clamps and rounds a value by the
    // limits in force when it is set.
    box->setRange(low, high);
    box->setDecimals(decimals);
    box->setSingleStep(step);
    box->setValue(value);
    // valueChanged then waits until typing is finished. Otherwise typing 12.5 would also run the
    // handler for 1 and 12, and each run may reload the model.
    box->setKeyboardTracking(false);
    return box;
}

QLabel* textLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QGroupBox* group(const char* name, const char* title, QWidget* parent) {
    auto* box = new QGroupBox(QLatin1String(title), parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

}  // namespace

SculptPanel::SculptPanel(preview::ObjDocument& document, const preview::PictureReaders& pictures, QWidget* parent)
    : QWidget(parent), m_document(document), m_pictures(pictures) {
    // The controls are filled before they are connected, so their starting values run no handler.
    // clear then hides the groups until there is a map or an export to show.
    createControls();
    connectControls();
    clear();
}

SculptPanel::~SculptPanel() = default;

void SculptPanel::createControls() {
    auto* column = new QVBoxLayout(this);
    column->addWidget(createMapGroup());
    column->addWidget(createDistanceGroup());

    m_verdictGroup = group("verdictGroup", "The world's verdict", this);
    auto* verdictColumn = new QVBoxLayout(m_verdictGroup);
    m_verdictLabel = textLabel("verdictLabel", m_verdictGroup);
    verdictColumn->addWidget(m_verdictLabel);
    column->addWidget(m_verdictGroup);

    m_pixelsGroup = group("pixelsGroup", "Pixels this level reads", this);
    auto* pixelsColumn = new QVBoxLayout(m_pixelsGroup);
    m_mapView = new MapView(m_pixelsGroup);
    m_mapView->setObjectName(QStringLiteral("mapView"));
    pixelsColumn->addWidget(m_mapView);
    m_pixelsLabel = textLabel("pixelsLabel", m_pixelsGroup);
    pixelsColumn->addWidget(m_pixelsLabel);
    column->addWidget(m_pixelsGroup);

    m_exportGroup = group("exportGroup", "Exported map", this);
    auto* exportColumn = new QVBoxLayout(m_exportGroup);
    m_exportReportLabel = textLabel("exportReportLabel", m_exportGroup);
    exportColumn->addWidget(m_exportReportLabel);
    column->addWidget(m_exportGroup);
    // Takes up the spare height, so the groups stay at the top when some of them are hidden.
    column->addStretch();

    // The chain is built from front to back, each call starting at the widget the last one ended
    // with. It needs the controls of both createMapGroup and createDistanceGroup to exist.
    setTabOrder(m_typeBox, m_mirrorBox);
    setTabOrder(m_mirrorBox, m_invertBox);
    setTabOrder(m_invertBox, m_levelBox);
    setTabOrder(m_levelBox, m_primSizeXBox);
    setTabOrder(m_primSizeXBox, m_primSizeYBox);
    setTabOrder(m_primSizeYBox, m_primSizeZBox);
    setTabOrder(m_primSizeZBox, m_distanceBox);
    setTabOrder(m_distanceBox, m_lodFactorBox);
    setTabOrder(m_lodFactorBox, m_byDistanceBox);
}

QGroupBox* SculptPanel::createMapGroup() {
    m_mapGroup = group("mapGroup", "Sculpt map", this);
    auto* mapForm = new QFormLayout(m_mapGroup);
    m_typeBox = new QComboBox(m_mapGroup);
    m_typeBox->setObjectName(QStringLiteral("typeBox"));
    for (const SculptType type : kTypes) m_typeBox->addItem(typeCaption(type), static_cast<int>(type));
    mapForm->addRow(QStringLiteral("&Type:"), m_typeBox);
    m_mirrorBox = new QCheckBox(QStringLiteral("&Mirror"), m_mapGroup);
    m_mirrorBox->setObjectName(QStringLiteral("mirrorBox"));
    m_invertBox = new QCheckBox(QStringLiteral("&Invert"), m_mapGroup);
    m_invertBox->setObjectName(QStringLiteral("invertBox"));
    auto* flags = new QHBoxLayout;
    flags->addWidget(m_mirrorBox);
    flags->addWidget(m_invertBox);
    flags->addStretch();
    mapForm->addRow(QStringLiteral("Flags:"), flags);
    // Stays empty here: its entries depend on the map's size and verdicts, so showLevels fills it
    // once a map has been checked.
    m_levelBox = new QComboBox(m_mapGroup);
    m_levelBox->setObjectName(QStringLiteral("levelBox"));
    m_levelBox->setToolTip(QStringLiteral("The level of detail drawn: the world draws fewer sides the farther away "
                                          "the prim is"));
    mapForm->addRow(QStringLiteral("&Level:"), m_levelBox);
    return m_mapGroup;
}

QGroupBox* SculptPanel::createDistanceGroup() {
    m_distanceGroup = group("distanceGroup", "Level by distance", this);
    auto* distanceForm = new QFormLayout(m_distanceGroup);
    m_primSizeXBox = spinBox("primSizeXBox", sculpt::kPrimMinSide, sculpt::kPrimMaxSide, 0.1, 3, 1, m_distanceGroup);
    m_primSizeYBox = spinBox("primSizeYBox", sculpt::kPrimMinSide, sculpt::kPrimMaxSide, 0.1, 3, 1, m_distanceGroup);
    m_primSizeZBox = spinBox("primSizeZBox", sculpt::kPrimMinSide, sculpt::kPrimMaxSide, 0.1, 3, 1, m_distanceGroup);
    m_primSizeXBox->setToolTip(QStringLiteral("The prim's size along x, in metres"));
    m_primSizeYBox->setToolTip(QStringLiteral("The prim's size along y, in metres"));
    m_primSizeZBox->setToolTip(QStringLiteral("The prim's size along z, in metres"));
    auto* size = new QHBoxLayout;
    size->addWidget(m_primSizeXBox);
    size->addWidget(m_primSizeYBox);
    size->addWidget(m_primSizeZBox);
    auto* sizeLabel = new QLabel(QStringLiteral("Prim &size (m):"), m_distanceGroup);
    sizeLabel->setBuddy(m_primSizeXBox);
    distanceForm->addRow(sizeLabel, size);
    m_distanceBox = spinBox("distanceBox", 0, 10000, 0.5, 2, kDefaultDistance, m_distanceGroup);
    m_distanceBox->setSuffix(QStringLiteral(" m"));
    m_distanceBox->setToolTip(QStringLiteral("From the camera to the prim's centre"));
    distanceForm->addRow(QStringLiteral("Camera &distance:"), m_distanceBox);
    // The lower limit of 0.01 keeps the factor above zero.
    m_lodFactorBox = spinBox("lodFactorBox", 0.01, 8, 0.25, 2, sculpt::kOfficialLodFactor, m_distanceGroup);
    m_lodFactorBox->setToolTip(QStringLiteral("The viewer's LOD factor (RenderVolumeLODFactor): 1.0 by default in "
                                              "the official viewer, 2.0 in Firestorm"));
    distanceForm->addRow(QStringLiteral("LOD &factor:"), m_lodFactorBox);
    m_byDistanceBox = new QCheckBox(QStringLiteral("Draw the level of this distance"), m_distanceGroup);
    m_byDistanceBox->setObjectName(QStringLiteral("byDistanceBox"));
    distanceForm->addRow(m_byDistanceBox);
    m_distanceLevelLabel = textLabel("distanceLevelLabel", m_distanceGroup);
    distanceForm->addRow(m_distanceLevelLabel);
    m_levelChangesLabel = textLabel("levelChangesLabel", m_distanceGroup);
    distanceForm->addRow(m_levelChangesLabel);
    return m_distanceGroup;
}

void SculptPanel::connectControls() {
    // Each change runs at its own dispatch edge: an error (the map gone from
    // the disk) reaches the window's error handler.
    const auto edge = [this](void (SculptPanel::*handler)()) {
        // The inner function copies the handler pointer because it outlives this call. m_updating
        // is tested when the signal arrives, so a change the panel makes itself is dropped before
        // it gets to dispatch.
        return [this, handler] {
            if (!m_updating) dispatch(this, [this, handler] { (this->*handler)(); });
        };
    };
    connect(m_typeBox, &QComboBox::currentIndexChanged, this, edge(&SculptPanel::typeOrFlagsChanged));
    connect(m_mirrorBox, &QCheckBox::toggled, this, edge(&SculptPanel::typeOrFlagsChanged));
    connect(m_invertBox, &QCheckBox::toggled, this, edge(&SculptPanel::typeOrFlagsChanged));
    connect(m_levelBox, &QComboBox::currentIndexChanged, this, edge(&SculptPanel::levelChosen));
    // The prim's size matters here as much as the distance: both go into the level the world would
    // draw.
    for (QDoubleSpinBox* box : {m_primSizeXBox, m_primSizeYBox, m_primSizeZBox, m_distanceBox, m_lodFactorBox})
        connect(box, &QDoubleSpinBox::valueChanged, this, edge(&SculptPanel::distanceChanged));
    connect(m_byDistanceBox, &QCheckBox::toggled, this, edge(&SculptPanel::distanceChanged));
}

int SculptPanel::level() const {
    const QVariant data = m_levelBox->currentData();
    // The box has no current entry before the first map fills it; the highest level then stands
    // in, which also makes it the one showLevels selects.
    return data.isValid() ? data.toInt() : sculpt::kHighestLevel;
}

SculptType SculptPanel::chosenType() const { return static_cast<SculptType>(m_typeBox->currentData().toInt()); }

sculpt::Vec3 SculptPanel::primSize() const {
    return {static_cast<float>(m_primSizeXBox->value()), static_cast<float>(m_primSizeYBox->value()),
            static_cast<float>(m_primSizeZBox->value())};
}

float SculptPanel::lodFactor() const { return static_cast<float>(m_lodFactorBox->value()); }

// Reads the verdict of the chosen level from m_check, so the check must already match the type and
// flags in the controls. A level the world would replace is imported as the placeholder.
preview::SculptImportOptions SculptPanel::importOptions() const {
    preview::SculptImportOptions options;
    // Left to the map while it is the type the map gave, so the model's comment
    // line still says where the type came from.
    if (chosenType() != m_mapType) options.type = chosenType();
    options.mirror = m_mirrorBox->isChecked();
    options.invert = m_invertBox->isChecked();
    options.detail = sculpt::levelSides(level());
    options.placeholder = sculpt::isPlaceholder(m_check.levels[static_cast<std::size_t>(level())].verdict);
    return options;
}

void SculptPanel::openMap(const std::string& mapPath, const std::function<void()>& afterLoad) {
    // Reading and checking, which can fail on a bad file, use only local variables up to the point
    // where m_updating is set. An error there leaves the panel's state as it was.
    sculpt::Pixels pixels = preview::readSculptMapPixels(m_pictures, mapPath);
    preview::SculptCheckOptions checkOptions;
    const auto exported = m_exportedSizes.find(mapPath);
    // A map exported earlier in this panel's life opens at the prim size its export gave, found by
    // the same path text; any other map starts at 1 x 1 x 1 m.
    const sculpt::Vec3 size = exported != m_exportedSizes.end() ? exported->second : sculpt::Vec3{1, 1, 1};
    checkOptions.primSize = size;
    const preview::CheckedSculptMap checked = preview::checkSculptMap(m_pictures, mapPath, checkOptions);

    m_updating = true;
    m_mapPath = mapPath;
    m_check = checked.check;
    m_mapType = checked.type;
    m_typeSource = checked.typeSource;
    m_exported = false;
    m_typeBox->setCurrentIndex(m_typeBox->findData(static_cast<int>(checked.type)));
    m_mirrorBox->setChecked(false);
    m_invertBox->setChecked(false);
    m_primSizeXBox->setValue(size.x);
    m_primSizeYBox->setValue(size.y);
    m_primSizeZBox->setValue(size.z);
    // The pixels are moved from here, so nothing below may use them.
    m_mapView->setMap(std::move(pixels));
    showLevels();
    // showLevels keeps the level chosen for the previous map. A newly opened one starts at entry
    // 0, the highest level.
    m_levelBox->setCurrentIndex(0);
    // Comes after the prim size and the level are set: it computes from the size, and with the
    // distance box ticked it replaces the highest level with the one for that distance.
    showDistance();
    m_updating = false;

    // The map is drawn as the world draws it at the level chosen.
    preview::SculptImportOptions options = importOptions();
    options.type.reset();
    m_document.openSculptMap(mapPath, options, afterLoad);

    // The texts are refreshed and the groups shown only after the document has taken the map.
    showTypeSource();
    showVerdict();
    showReads();
    m_exportGroup->hide();
    for (QWidget* part : {static_cast<QWidget*>(m_mapGroup), static_cast<QWidget*>(m_distanceGroup),
                          static_cast<QWidget*>(m_verdictGroup), static_cast<QWidget*>(m_pixelsGroup)})
        part->show();
    emit contentChanged();
}

void SculptPanel::clear() {
    // Without a path, checkMap and drawLevel return at once. m_exportedSizes is kept, so an
    // exported map opened again later still gets its size.
    m_mapPath.reset();
    m_exported = false;
    m_mapView->clear();
    for (QWidget* part : {static_cast<QWidget*>(m_mapGroup), static_cast<QWidget*>(m_distanceGroup),
                          static_cast<QWidget*>(m_verdictGroup), static_cast<QWidget*>(m_pixelsGroup),
                          static_cast<QWidget*>(m_exportGroup)})
        part->hide();
    emit contentChanged();
}

void SculptPanel::showExport(const SculptExport& exported) {
    // Stored under the map's path for openMap, which sets the size boxes from it when that file is
    // opened.
    m_exportedSizes[exported.map] = preview::lslSetupOf(exported.result, exported.map, exported.prim).size;
    QStringList lines;
    lines << QString::fromStdString(exported.map);
    lines << QString::fromStdString(preview::exportReport(exported.result));
    for (const auto& finding : exported.world.findings) lines << sentence(finding);
    for (const auto& warning : exported.world.warnings) lines << sentence(warning);
    if (exported.lsl) lines << QStringLiteral("LSL set-up script: %1").arg(QString::fromStdString(*exported.lsl));
    m_exportReportLabel->setText(lines.join(QLatin1Char('\n')));
    m_exported = true;
    // Shows this group alone, whatever the others are doing, so a report can appear with no map
    // open. The next openMap hides it again.
    m_exportGroup->show();
    emit contentChanged();
}

void SculptPanel::typeOrFlagsChanged() {
    // The check comes first because the level captions and the import options take their verdicts
    // from it. Drawn in the other order, a level could be imported by the verdict of the previous
    // type.
    checkMap();
    m_updating = true;
    // Refilling the box changes its current entry several times; with m_updating set, none of
    // these changes runs levelChosen.
    showLevels();
    m_updating = false;
    drawLevel();
    showTypeSource();
    showVerdict();
    showReads();
}

void SculptPanel::levelChosen() {
    // No new check is needed: m_check holds a verdict for each level under the current type and
    // flags.
    drawLevel();
    showReads();
}

void SculptPanel::distanceChanged() {
    // Taken before showDistance, which may move the level box. Only a changed level reloads the
    // model: going from 5 m to 6 m within the same level just updates the texts. With the distance
    // box unticked the level stays put, so nothing is drawn again.
    const int before = level();
    m_updating = true;
    showDistance();
    m_updating = false;
    if (level() == before) return;
    drawLevel();
    showReads();
}

void SculptPanel::checkMap() {
    if (!m_mapPath) return;
    preview::SculptCheckOptions options;
    options.type = chosenType();
    options.mirror = m_mirrorBox->isChecked();
    options.invert = m_invertBox->isChecked();
    options.primSize = primSize();
    // Only the check is kept. m_mapType and m_typeSource still describe the map's own type, which
    // importOptions and the type box's tooltip compare with the chosen one.
    m_check = preview::checkSculptMap(m_pictures, *m_mapPath, options).check;
}

void SculptPanel::drawLevel() {
    if (!m_mapPath) return;
    // Read before the map is opened again, since that puts the unconverted model back. Mode 0
    // needs no second step.
    const int mode = m_document.mode();
    m_document.openSculptMap(*m_mapPath, importOptions());
    // The model is the map's again: the mode chosen converts it as before.
    if (mode != 0) m_document.chooseMode(mode);
}

void SculptPanel::showLevels() {
    const sculpt::MapSize map = m_check.map;
    // Has to be read before the box is cleared; afterwards level() would fall back to the highest
    // level and the user's choice would be lost.
    const int chosen = level();
    m_levelBox->clear();
    // Counts down so that entry 0 is the highest level, which openMap relies on. The level number
    // is stored as item data because it differs from the entry's index.
    for (int level = sculpt::kHighestLevel; level >= 0; --level) {
        QString caption = QStringLiteral("%1 sides: %2")
                              .arg(sculpt::levelSides(level))
                              .arg(gridCaption(sculpt::levelGrid(map.width, map.height, level)));
        if (sculpt::isPlaceholder(m_check.levels[static_cast<std::size_t>(level)].verdict))
            caption += QStringLiteral(", placeholder");
        m_levelBox->addItem(caption, level);
    }
    m_levelBox->setCurrentIndex(m_levelBox->findData(chosen));
}

void SculptPanel::showDistance() {
    const float distance = static_cast<float>(m_distanceBox->value());
    const int seen = sculpt::levelAtDistance(distance, primSize(), lodFactor());
    m_distanceLevelLabel->setText(QStringLiteral("At %1 the world draws %2 sides (level %3).")
                                      .arg(metres(distance))
                                      .arg(sculpt::levelSides(seen))
                                      .arg(seen));
    // reach[i] is the distance up to which level i + 1 is drawn. If it held 20, 10 and 5, the text
    // would give level 3 up to 5 m, level 2 up to 10 m, level 1 up to 20 m and level 0 beyond.
    const auto reach = sculpt::levelReach(primSize(), lodFactor());
    m_levelChangesLabel->setText(QStringLiteral("%1 sides up to %2, %3 up to %4, %5 up to %6, %7 farther.")
                                     .arg(sculpt::levelSides(3))
                                     .arg(metres(reach[2]))
                                     .arg(sculpt::levelSides(2))
                                     .arg(metres(reach[1]))
                                     .arg(sculpt::levelSides(1))
                                     .arg(metres(reach[0]))
                                     .arg(sculpt::levelSides(0)));
    // While the distance decides, the level cannot be picked by hand. Unticking the box frees it
    // again at the level last drawn. Callers set m_updating, so moving the entry here does not
    // draw by itself.
    m_levelBox->setEnabled(!m_byDistanceBox->isChecked());
    if (m_byDistanceBox->isChecked()) m_levelBox->setCurrentIndex(m_levelBox->findData(seen));
}

void SculptPanel::showTypeSource() {
    const QString source = QStringLiteral("%1: %2").arg(typeCaption(m_mapType), QString::fromStdString(m_typeSource));
    m_typeBox->setToolTip(chosenType() == m_mapType ? source
                                                    : QStringLiteral("Chosen here; the map's own type is %1").arg(source));
}

void SculptPanel::showVerdict() {
    QStringList lines;
    const sculpt::UploadSize& upload = m_check.upload;
    // The stored size comes from the check's upload result, not from the file's own size.
    lines << QStringLiteral("The world stores it as %1 x %2 pixels, %3.")
                 .arg(upload.size.width)
                 .arg(upload.size.height)
                 .arg(upload.mayBeLossless ? QStringLiteral("lossless when \"lossless\" is ticked at upload")
                                           : QStringLiteral("with loss"));
    for (const auto& finding : m_check.findings) lines << sentence(finding);
    for (const auto& warning : m_check.warnings) lines << sentence(warning);
    for (const auto& warning : m_check.shapeWarnings) lines << sentence(warning);
    // Added only when the check as a whole says so, after the findings and warnings.
    if (m_check.drawnAsIntended())
        lines << QStringLiteral("Every level draws the map, none the placeholder sphere.");
    m_verdictLabel->setText(lines.join(QLatin1Char('\n')));
}

void SculptPanel::showReads() {
    const sculpt::MapSize map = m_check.map;
    const int shown = level();
    const sculpt::GridSize grid = sculpt::levelGrid(map.width, map.height, shown);
    // Must use the same map size and level as the grid above: MapView turns a vertex number into a
    // row and column with that grid, so a mismatch would name the wrong vertices.
    const auto reads = sculpt::levelPixels(map.width, map.height, shown, chosenType(), m_mirrorBox->isChecked(),
                                           m_invertBox->isChecked());
    m_mapView->setReads(grid, reads);
    std::set<std::pair<int, int>> distinct;
    // Several vertices can read one pixel, so the set counts each pixel once. Four vertices
    // reading (0, 0), (0, 0), (5, 0) and (5, 0) make "4 vertices read 2".
    for (const auto& pixel : reads) distinct.insert({pixel.x, pixel.y});
    QString text = QStringLiteral("%1 vertices read %2 of the %3 pixels.")
                       .arg(reads.size())
                       .arg(distinct.size())
                       .arg(static_cast<long long>(map.width) * map.height);
    // The pixels stay marked even when the placeholder is drawn, so the text has to say that they
    // do not shape what is seen.
    if (sculpt::isPlaceholder(m_check.levels[static_cast<std::size_t>(shown)].verdict))
        text += QStringLiteral(" The world draws the placeholder sphere instead at this level.");
    m_pixelsLabel->setText(text);
}

}  // namespace vorlan::app
