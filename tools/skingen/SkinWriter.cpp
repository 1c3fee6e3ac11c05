/*
 * Generates the skin on disk from the layout table: INI texts, pictures at three densities and
 * icons, plus icon-theme files and PNG previews. Images are built in memory under their 1x names;
 * the save helpers at the top choose the format and turn an I/O failure into a WriteResult, at
 * which a writer stops and leaves the files already written in place. WriteSkin runs
 * WriteSkinIniFiles first, which also creates the folder the pictures go to. CheckSkinIniFiles
 * runs that same writer on a temporary folder and compares the outcome with the INI files of a
 * given folder.
 */
#include "SkinWriter.h"

#include "AppIcon.h"
#include "IniWriter.h"
#include "PanelArt.h"
#include "Scene.h"

#include <array>

#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

namespace tarvelon::skingen {
namespace {

constexpr int kJpegQuality = 96;

// The densities every picture is drawn at; the skin files' rectangles are in
// the 1x pixels, and the program picks the density of its screen by the suffix.
struct Density
{
    qreal scale;
    const char* suffix;
};
// The 1x entry has the empty suffix, so its files keep the plain names that the rest of the code
// works with.
constexpr std::array<Density, 3> kDensities{{{1.0, ""}, {1.5, "@1.5x"}, {2.0, "@2x"}}};

// "main_bg.jpg" with "@2x" is "main_bg@2x.jpg".
QString DensityFileName(const QString& name, const char* suffix)
{
    // The name must have an extension: without a dot lastIndexOf gives -1, and left(-1) and
    // mid(-1) would each return the whole name.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return name.left(dot) + QLatin1String(suffix) + name.mid(dot);
}

// Success is written as `return {}` in this code, which relies on a default WriteResult having ok
// set.
WriteResult Fail(const QString& what)
{
    return {false, what.toStdString()};
}

// A string_view need not end in a null character, so the length is passed along.
QString Q(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

// `kind` is the 1x file name, which decides the format; `name` the file written.
WriteResult SaveImage(const QDir& dir, const QString& name, const QImage& image, const QString& kind)
{
    const QString path = dir.filePath(name);
    QImageWriter writer(path);
    // JPEG is set by hand together with its quality; for other files QImageWriter takes the format
    // from the extension of the path.
    if (kind.endsWith(QLatin1String(".jpg"))) {
        writer.setFormat("jpeg");
        writer.setQuality(kJpegQuality);
        writer.setOptimizedWrite(true);
    }
    QImage out;
    if (kind.endsWith(QLatin1String(".png"))) {
        out = image;
    } else if (kind.endsWith(QLatin1String("_mask.bmp"))) {
        // A shape is black and white only: one bit a pixel keeps it exact and small.
        out = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
    } else {
        // JPEGs and the remaining bitmaps are stored as 24-bit colour, which drops any alpha.
        out = image.convertToFormat(QImage::Format_RGB888);
    }
    if (!writer.write(out)) {
        return Fail(QStringLiteral("cannot write %1: %2").arg(path, writer.errorString()));
    }
    return {};
}

// For names without a density suffix, where the file name itself tells the format.
WriteResult SaveImage(const QDir& dir, const QString& name, const QImage& image)
{
    return SaveImage(dir, name, image, name);
}

WriteResult SaveText(const QDir& dir, const QString& name, const std::string& text)
{
    // Opened without the Text flag, so line ends reach the disk unchanged on each platform and
    // CheckSkinIniFiles can compare bytes.
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return Fail(QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));
    }
    // QFile buffers its writes, so a full disk may show only at the flush; without it the error
    // would be lost when the destructor closes the file.
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.flush()) {
        return Fail(QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));
    }
    return {};
}

struct FaceFile
{
    const char* suffix;
    Face face;
};

// The order matters: a picture set takes entries from the front, so 2 faces means normal and over,
// 3 adds down and 4 adds disable.
constexpr std::array<FaceFile, 4> kFourFaces{{{"_normal.jpg", Face::Normal},
                                              {"_over.jpg", Face::Over},
                                              {"_down.jpg", Face::Down},
                                              {"_disable.jpg", Face::Disable}}};

// Picture sets of one dialog: name prefix, page, and how many of the four faces.
struct PictureSet
{
    Dialog dialog;
    const char* prefix;
    Page page;
    // Must not exceed the size of kFourFaces, which it indexes.
    int faces;
};

constexpr std::array<PictureSet, 9> kPictureSets{{
    {Dialog::Main, "main", Page::None, 4},
    {Dialog::Composite, "key", Page::Key, 3},
    {Dialog::Composite, "macro", Page::Macro, 4},
    {Dialog::Composite, "macro2", Page::MacroEdit, 4},
    {Dialog::Composite, "media", Page::Media, 3},
    {Dialog::Composite, "function", Page::Function, 3},
    {Dialog::Profile, "Profile", Page::None, 3},
    {Dialog::Update, "update", Page::None, 2},
    {Dialog::AutoSwitch, "autoswitch", Page::None, 3},
}};

// Every picture of the skin except the icons, drawn at `scale`.
std::vector<NamedImage> SkinPictures(qreal scale)
{
    std::vector<NamedImage> images;
    // Kept from the loop below because the panel bitmaps are made from the main background at this
    // same scale.
    QImage mainBackground;
    for (const DialogInfo& info : AllDialogs()) {
        QImage background = RenderBackground(info.dialog, scale);
        if (info.dialog == Dialog::Main) {
            mainBackground = background;
        }
        // File names stay the 1x ones at any scale; WriteSkin adds the density suffix when it
        // saves.
        images.push_back({std::string(info.background), background});
        images.push_back({std::string(info.mask), WindowMask(QSize(info.width, info.height), scale)});
    }
    for (const PictureSet& set : kPictureSets) {
        // For Dialog::Profile, i = 2 draws Face::Sunken but still names the file
        // "Profile_down.jpg"; with 3 faces, no "_disable" file is made.
        for (int i = 0; i < set.faces; ++i) {
            // The profile manager shows its pressed picture for disabled buttons too.
            const Face face = set.dialog == Dialog::Profile && kFourFaces[i].face == Face::Down
                                  ? Face::Sunken
                                  : kFourFaces[i].face;
            images.push_back({std::string(set.prefix) + kFourFaces[i].suffix,
                              RenderButtonPicture(set.dialog, face, set.page, scale)});
        }
    }
    images.push_back({"main_color0.jpg", RenderButtonPicture(Dialog::Main, Face::Bank1, Page::None, scale)});
    images.push_back({"main_color1.jpg", RenderButtonPicture(Dialog::Main, Face::Bank2, Page::None, scale)});
    images.push_back({"Arrow.jpg", ArrowSprite(RenderScene(Dialog::Main, Face::Normal, Page::None, scale))});
    for (NamedImage& bitmap : PanelBitmaps(mainBackground)) {
        images.push_back(std::move(bitmap));
    }
    return images;
}

// The result of mkpath is not looked at here; a caller learns of a failure from exists() or from
// the first save.
QDir Prepare(const QString& dir)
{
    QDir().mkpath(dir);
    return QDir(dir);
}

} // namespace

WriteResult WriteSkinIniFiles(const QString& dir)
{
    const QDir out = Prepare(dir);
    if (!out.exists()) {
        return Fail(QStringLiteral("cannot create %1").arg(dir));
    }
    for (const DialogInfo& info : AllDialogs()) {
        if (WriteResult r = SaveText(out, Q(info.iniName), SkinIniText(info.dialog)); !r.ok) {
            return r;
        }
    }
    return {};
}

WriteResult WriteSkin(const QString& dir)
{
    if (WriteResult r = WriteSkinIniFiles(dir); !r.ok) {
        return r;
    }
    // The folder exists by now, since WriteSkinIniFiles has created it and written into it.
    const QDir out(dir);
    for (const Density& density : kDensities) {
        std::vector<NamedImage> images = SkinPictures(density.scale);
        // The full icon set is added once, at 1x; the higher densities add only the tray icons
        // drawn at their scale.
        if (density.scale == 1) {
            for (NamedImage& icon : Icons()) {
                images.push_back(std::move(icon));
            }
        } else {
            for (NamedImage& icon : TrayIcons(density.scale)) {
                images.push_back(std::move(icon));
            }
        }
        for (const NamedImage& image : images) {
            const QString kind = QString::fromStdString(image.fileName);
            if (WriteResult r = SaveImage(out, DensityFileName(kind, density.suffix), image.image, kind);
                !r.ok) {
                return r;
            }
        }
    }
    return {};
}

WriteResult WriteThemeIcons(const QString& dir, const QString& name)
{
    const QDir root(dir);
    for (const int size : {48, 64, 128, 256}) {
        // Both %1 markers take the same number, so 48 gives "hicolor/48x48/apps"; mkpath also
        // creates missing parents, including the root.
        const QString folder = QStringLiteral("hicolor/%1x%1/apps").arg(size);
        if (!root.mkpath(folder)) {
            return Fail(QStringLiteral("cannot create ") + root.filePath(folder));
        }
        if (WriteResult r = SaveImage(QDir(root.filePath(folder)), name + QStringLiteral(".png"),
                                      AppIcon(size, palette::kAccent));
            !r.ok) {
            return r;
        }
    }
    const QString scalable = QStringLiteral("hicolor/scalable/apps");
    if (!root.mkpath(scalable)) {
        return Fail(QStringLiteral("cannot create ") + root.filePath(scalable));
    }
    QFile svg(QDir(root.filePath(scalable)).filePath(name + QStringLiteral(".svg")));
    const QByteArray document = AppIconSvg(palette::kAccent);
    // write returns -1 on error and a smaller count when cut short, so comparing with the document
    // size catches both.
    if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate) || svg.write(document) != document.size() ||
        !svg.flush()) {
        return Fail(QStringLiteral("cannot write ") + svg.fileName());
    }
    return {};
}

WriteResult CheckSkinIniFiles(const QString& dir)
{
    // The folder and the fresh INI files in it are deleted when this object goes out of scope.
    QTemporaryDir temp;
    if (!temp.isValid()) {
        return Fail(QStringLiteral("cannot create a temporary folder"));
    }
    if (WriteResult r = WriteSkinIniFiles(temp.path()); !r.ok) {
        return r;
    }
    // From here on a mismatch does not end the loop: the message gathers one line per missing or
    // differing file, so one run reports them all.
    WriteResult result;
    for (const DialogInfo& info : AllDialogs()) {
        QFile fresh(QDir(temp.path()).filePath(Q(info.iniName)));
        QFile shipped(QDir(dir).filePath(Q(info.iniName)));
        if (!shipped.open(QIODevice::ReadOnly)) {
            result.ok = false;
            result.message += std::string(info.iniName) + ": missing\n";
            continue;
        }
        // The comparison is byte for byte, so even a changed line end counts as a difference.
        if (!fresh.open(QIODevice::ReadOnly) || fresh.readAll() != shipped.readAll()) {
            result.ok = false;
            result.message += std::string(info.iniName) + ": differs from the layout table\n";
        }
    }
    return result;
}

WriteResult WritePreviews(const QString& dir)
{
    const QDir out = Prepare(dir);
    // The main window with its lighting panel showing a mode with directions.
    QImage main = RenderBackground(Dialog::Main);
    {
        QPainter p(&main);
        // Made before anything is pasted, so the bitmaps come from the untouched background.
        const std::vector<NamedImage> bitmaps = PanelBitmaps(main);
        // Draws the named bitmap at the top left corner of the main dialog's control with that
        // key; if either name is not found, nothing is drawn and no error is raised. The block
        // around it ends the painter before `main` is copied into the list below.
        auto paste = [&](std::string_view file, std::string_view key) {
            for (const NamedImage& b : bitmaps) {
                if (b.fileName != file) {
                    continue;
                }
                for (const Control& c : AllControls()) {
                    if (c.dialog == Dialog::Main && c.key == key) {
                        p.drawImage(QPoint(c.rect.left, c.rect.top), b.image);
                    }
                }
            }
        };
        paste("dengdown.bmp", "CONTROL_DengStaPic");
        paste("3.bmp", "CONTROL_LightSlider");
        paste("7.bmp", "CONTROL_SpeedSlider");
        paste("kuosandown.bmp", "CONTROL_BLFXLStaPic");
        paste("julong.bmp", "CONTROL_BLFXRStaPic");
    }
    const std::array<std::pair<const char*, QImage>, 5> previews{{
        {"main.png", main},
        {"composite-key.png", RenderScene(Dialog::Composite, Face::Normal, Page::Key)},
        {"composite-macro.png", RenderScene(Dialog::Composite, Face::Normal, Page::Macro)},
        {"profile.png", RenderBackground(Dialog::Profile)},
        {"update.png", RenderBackground(Dialog::Update)},
    }};
    for (const auto& [name, image] : previews) {
        // Outside the window shape the desktop shows through: make it transparent.
        QImage shaped = image.convertToFormat(QImage::Format_ARGB32);
        const QImage mask = WindowMask(image.size());
        for (int y = 0; y < shaped.height(); ++y) {
            for (int x = 0; x < shaped.width(); ++x) {
                // White in the mask marks the area outside the window. The conversion to ARGB32
                // above gives the image the alpha channel this needs, and the ".png" names make
                // SaveImage keep it.
                if (mask.pixel(x, y) == qRgb(255, 255, 255)) {
                    shaped.setPixel(x, y, qRgba(0, 0, 0, 0));
                }
            }
        }
        if (WriteResult r = SaveImage(out, QString::fromLatin1(name), shaped); !r.ok) {
            return r;
        }
    }
    return {};
}

} // namespace tarvelon::skingen
