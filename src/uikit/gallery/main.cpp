// The kit gallery: every control of the interface kit in its states, scene by
// scene. `--scene=NAME` opens one scene, `--screenshot=FILE` writes it as a
// PNG (offscreen) and exits, `--scale=N` renders at N device pixels per
// point, `--list` prints the scene names.

#include "GalleryScenes.h"

#include "uikit/style/QMFont.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLocale>
#include <QListWidget>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

// An empty string means that the option was not given, so "--scene=" counts the same as leaving it
// out.
struct Options {
    QString scene;
    QString screenshot;
    QString scale;
    bool list = false;
};

// Unknown arguments are skipped without a message, and when an option is repeated the last one
// wins.
Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Returns what follows the prefix, or nullopt if the argument doesn't start with it:
        // "--scene=style" gives "style". An argument shorter than the prefix simply fails to
        // match.
        auto value = [&](const char *prefix) -> std::optional<QString> {
            const size_t n = std::strlen(prefix);
            if (arg.compare(0, n, prefix) == 0)
                return QString::fromLocal8Bit(arg.substr(n).c_str());
            return std::nullopt;
        };
        if (auto v = value("--scene="))
            o.scene = *v;
        else if (auto v = value("--screenshot="))
            o.screenshot = *v;
        else if (auto v = value("--scale="))
            o.scale = *v;
        else if (arg == "--list")
            o.list = true;
    }
    return o;
}

// A blank image is all one colour: the scene drew nothing.
bool isBlank(const QImage &image)
{
    // Has to come first, because reading pixel (0, 0) needs an image that has one.
    if (image.isNull())
        return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}

// Builds, renders and saves one scene, and returns the exit code for main: 0 when written, 1 on
// failure.
int screenshot(const GalleryScene &scene, const QString &file)
{
    QWidget *widget = scene.build();
    // Set before show(), so the widget is laid out and polished as if visible but no window
    // appears.
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->adjustSize();
    widget->show();
    // Lets pending layout and polish events run, so the grab sees the finished scene.
    QApplication::processEvents();
    const QImage image = widget->grab().toImage();
    // The scene belongs to this function. The image is a separate copy, so the widget can go
    // before the checks and no return path leaks it.
    delete widget;
    if (isBlank(image)) {
        std::fprintf(stderr, "scene %s drew nothing\n", qPrintable(scene.name));
        return 1;
    }
    if (!image.save(file, "PNG")) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Parsing comes before the QApplication because Qt reads both environment variables below
    // while starting up.
    const Options options = parse(argc, argv);
    // A platform the user has already chosen is left alone.
    if ((options.list || !options.screenshot.isEmpty()) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!options.scale.isEmpty())
        qputenv("QT_SCALE_FACTOR", options.scale.toLocal8Bit());

    QApplication app(argc, argv);
    // The scenes show the texts of the default locale of the tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication::setApplicationName(QStringLiteral("Quillmate Gallery"));
    // Fonts are registered before the application font is set and before a scene is built, as both
    // ask for them.
    QMFont::registerFonts();
    QApplication::setFont(QMFont::SFUIDisplayRegular13());

    const std::vector<GalleryScene> scenes = GalleryScenes::all();
    if (options.list) {
        for (const GalleryScene &s : scenes)
            std::printf("%s\t%s\n", qPrintable(s.name), qPrintable(s.title));
        return 0;
    }
    if (!options.screenshot.isEmpty()) {
        const GalleryScene *scene = GalleryScenes::find(options.scene);
        if (!scene) {
            std::fprintf(stderr, "no scene named \"%s\" (see --list)\n", qPrintable(options.scene));
            // 2 tells an unknown or absent scene name apart from a failed screenshot, which gives
            // 1.
            return 2;
        }
        return screenshot(*scene, options.screenshot);
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Quillmate kit gallery"));
    auto *layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *names = new QListWidget(&window);
    names->setFixedWidth(200);
    auto *stack = new QStackedWidget(&window);
    layout->addWidget(names);
    layout->addWidget(stack, 1);
    // Stays 0, the first scene by name, when no scene was asked for or the name is unknown.
    int current = 0;
    for (const GalleryScene &s : scenes) {
        names->addItem(s.title);
        auto *scroll = new QScrollArea(stack);
        scroll->setWidgetResizable(true);
        // Every scene is built up front; the scroll area takes ownership of the widget.
        scroll->setWidget(s.build());
        stack->addWidget(scroll);
        if (s.name == options.scene)
            current = stack->count() - 1;
    }
    // List and stack are filled in the same loop, so a row number is also a page index. Connecting
    // before setCurrentRow lets the first selection switch the page too.
    QObject::connect(names, &QListWidget::currentRowChanged, stack, &QStackedWidget::setCurrentIndex);
    names->setCurrentRow(current);
    window.resize(1100, 760);
    window.show();
    return app.exec();
}
