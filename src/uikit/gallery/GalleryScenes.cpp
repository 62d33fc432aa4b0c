/*
 * Keeps one list of scenes for the whole process, filled by static registrations and read as a
 * sorted copy or by name.
 */
#include "GalleryScenes.h"

#include <algorithm>

static std::vector<GalleryScene> &registry()
{
    // Function-local so that registrations from other files' static objects
    // never run before it exists.
    static std::vector<GalleryScene> scenes;
    return scenes;
}

void GalleryScenes::add(GalleryScene scene) { registry().push_back(std::move(scene)); }

std::vector<GalleryScene> GalleryScenes::all()
{
    std::vector<GalleryScene> scenes = registry();
    std::stable_sort(scenes.begin(), scenes.end(),
                     [](const GalleryScene &a, const GalleryScene &b) { return a.name < b.name; });
    return scenes;
}

// The pointer leads into the registry's own vector, so a later add can invalidate it. With
// duplicate names the first registered wins.
const GalleryScene *GalleryScenes::find(const QString &name)
{
    for (const GalleryScene &scene : registry()) {
        if (scene.name == name)
            return &scene;
    }
    return nullptr;
}
