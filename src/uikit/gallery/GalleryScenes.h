#pragma once

#include <QString>
#include <functional>
#include <vector>

class QWidget;

// One page of the kit gallery: `uikit_gallery --scene=NAME` shows it and
// `--screenshot=FILE` writes it as a PNG.
struct GalleryScene {
    QString name;  // the --scene value, lower case with dashes: "style", "popup-button"
    QString title; // shown in the gallery's scene list
    // Makes the scene's widget; the gallery takes ownership.
    std::function<QWidget *()> build;
};

// The scenes of every scenes file under gallery/. A file registers its
// scenes with a static GalleryRegistration, so adding a file is all it takes:
//
//   static GalleryRegistration segmentScene({"segment", "Segment control", [] { ... }});
class GalleryScenes {
public:
    static void add(GalleryScene scene);
    // Every scene, sorted by name.
    static std::vector<GalleryScene> all();
    static const GalleryScene *find(const QString &name);
};

struct GalleryRegistration {
    explicit GalleryRegistration(GalleryScene scene) { GalleryScenes::add(std::move(scene)); }
};
