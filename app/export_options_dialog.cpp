/*
 * Builds the dialog that collects the choices for an export, and makes the export from those
 * choices. The constructor only creates and lays out widgets; prepare() has to run before each
 * showing, because it fills in the type, the size and the script's name and records the recognised
 * type that choice() compares against. choice() then reads the widgets into plain values.
 * exportSculptMap() uses no widget: it takes such a choice and runs the map, the check and the
 * optional script in that order.
 */
#include "app/export_options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "convert/text.h"
#include "preview/document/obj_document.h"

namespace vorlan::app {

namespace {

using sculpt::SculptType;

// The order here is the order of the rows in the type box. A type missing from this list could not
// be preselected by prepare(), as findData would return -1 for it.
constexpr SculptType kTypes[] = {SculptType::Sphere, SculptType::Torus, SculptType::Plane, SculptType::Cylinder};

// The size is passed along with the data, so the name needs no terminating zero. The name must not
// be empty, because its first letter is replaced in place: "torus" would become "Torus".
QString typeCaption(SculptType type) {
    QString name = QString::fromUtf8(sculpt::typeName(type).data(), static_cast<qsizetype>(sculpt::typeName(type).size()));
    name[0] = name[0].toUpper();
    return name;
}

QSpinBox* sideBox(const char* name, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    // The range also limits what prepare() sets: a default above kMaxMapSide is shown as
    // kMaxMapSide.
    box->setRange(2, sculpt::kMaxMapSide);
    box->setSuffix(QStringLiteral(" px"));
    return box;
}

QDoubleSpinBox* scaleBox(const char* name, const char* axis, QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    // The lower limit is the smallest step that three decimals can show, so a scale of zero cannot
    // be entered.
    box->setRange(0.001, 1000);
    box->setDecimals(3);
    box->setSingleStep(0.1);
    box->setValue(1);
    box->setToolTip(QStringLiteral("Metres per model unit along %1").arg(QLatin1String(axis)));
    return box;
}

}  // namespace

ExportOptionsDialog::ExportOptionsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("exportOptionsDialog"));
    setWindowTitle(QStringLiteral("Export Sculpt Map"));
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    column->addLayout(form);

    m_typeBox = new QComboBox(this);
    m_typeBox->setObjectName(QStringLiteral("exportTypeBox"));
    // The enum value travels as the row's data, so choice() depends neither on the row's number
    // nor on its caption.
    for (const SculptType type : kTypes) m_typeBox->addItem(typeCaption(type), static_cast<int>(type));
    form->addRow(QStringLiteral("&Type:"), m_typeBox);

    m_widthBox = sideBox("exportWidthBox", this);
    m_heightBox = sideBox("exportHeightBox", this);
    m_widthBox->setToolTip(QStringLiteral("The picture's width"));
    m_heightBox->setToolTip(QStringLiteral("The picture's height"));
    auto* size = new QHBoxLayout;
    size->addWidget(m_widthBox);
    size->addWidget(new QLabel(QStringLiteral("x"), this));
    size->addWidget(m_heightBox);
    auto* sizeLabel = new QLabel(QStringLiteral("&Size:"), this);
    // The row's field is a layout, for which the form sets no buddy itself; without this line
    // Alt+S would not reach the width box.
    sizeLabel->setBuddy(m_widthBox);
    form->addRow(sizeLabel, size);

    m_mirrorBox = new QCheckBox(QStringLiteral("&Mirror"), this);
    m_mirrorBox->setObjectName(QStringLiteral("exportMirrorBox"));
    m_invertBox = new QCheckBox(QStringLiteral("&Invert"), this);
    m_invertBox->setObjectName(QStringLiteral("exportInvertBox"));
    auto* flags = new QHBoxLayout;
    flags->addWidget(m_mirrorBox);
    flags->addWidget(m_invertBox);
    flags->addStretch();
    form->addRow(QStringLiteral("Prim flags:"), flags);

    m_scaleXBox = scaleBox("exportScaleXBox", "x", this);
    m_scaleYBox = scaleBox("exportScaleYBox", "y", this);
    m_scaleZBox = scaleBox("exportScaleZBox", "z", this);
    auto* scale = new QHBoxLayout;
    scale->addWidget(m_scaleXBox);
    scale->addWidget(m_scaleYBox);
    scale->addWidget(m_scaleZBox);
    auto* scaleLabel = new QLabel(QStringLiteral("Metres per &unit:"), this);
    scaleLabel->setBuddy(m_scaleXBox);
    form->addRow(scaleLabel, scale);

    m_lslBox = new QCheckBox(this);
    m_lslBox->setObjectName(QStringLiteral("exportLslBox"));
    form->addRow(m_lslBox);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("exportButtons"));
    // Accepting only closes the dialog. Nothing is written until the caller passes choice() to
    // exportSculptMap().
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
}

void ExportOptionsDialog::prepare(const sculpt::Grid& grid, const std::string& mapPath) {
    const sculpt::TypeFinding recognised = sculpt::recognizeType(grid);
    // Kept so that choice() can tell a type the user changed from the one preselected here.
    m_recognised = recognised.type;
    m_typeBox->setCurrentIndex(m_typeBox->findData(static_cast<int>(recognised.type)));
    m_typeBox->setToolTip(QStringLiteral("Recognised from the grid: %1").arg(QString::fromStdString(recognised.reason)));
    // The export's default: twice the grid's quads each way.
    m_widthBox->setValue(2 * grid.t);
    // t counts across the picture and s down it: a grid with t = 32 and s = 16 gives 64 x 32
    // pixels.
    m_heightBox->setValue(2 * grid.s);
    // The same extension change as in exportSculptMap(), so the label names the file that would be
    // written: "maps/rock.png" shows as "rock.lsl".
    const QString script = QFileInfo(QString::fromStdString(vorlan::changeFileExt(mapPath, ".lsl"))).fileName();
    m_lslBox->setText(QStringLiteral("Write the &LSL set-up script beside it (%1)").arg(script));
    m_typeBox->setFocus();
}

SculptExportChoice ExportOptionsDialog::choice() const {
    SculptExportChoice choice;
    const auto type = static_cast<SculptType>(m_typeBox->currentData().toInt());
    // The recognised type is left to the export, whose report then says why.
    if (type != m_recognised) choice.options.type = type;
    // Unlike the type, the size is always handed over, also when the default was left alone.
    choice.options.width = m_widthBox->value();
    choice.options.height = m_heightBox->value();
    choice.prim.mirror = m_mirrorBox->isChecked();
    choice.prim.invert = m_invertBox->isChecked();
    choice.prim.scale = {static_cast<float>(m_scaleXBox->value()), static_cast<float>(m_scaleYBox->value()),
                         static_cast<float>(m_scaleZBox->value())};
    choice.writeLsl = m_lslBox->isChecked();
    return choice;
}

SculptExport exportSculptMap(const preview::ObjDocument& document, const std::string& mapPath,
                             const SculptExportChoice& choice) {
    SculptExport exported;
    exported.map = mapPath;
    exported.prim = choice.prim;
    // This comes first because the check and the script both work from its result; an error thrown
    // here leaves them undone.
    exported.result = document.exportSculptMap(choice.options, mapPath);
    exported.world = preview::checkExportedMap(exported.result, choice.prim);
    if (choice.writeLsl) {
        // Set only when a script was asked for, so the caller can tell from it whether one was
        // written.
        exported.lsl = vorlan::changeFileExt(mapPath, ".lsl");
        preview::writeLslScript(exported.result, mapPath, choice.prim, *exported.lsl);
    }
    return exported;
}

}  // namespace vorlan::app
