#pragma once

#include <string>
#include <vector>

class GameObject;

// A loaded scene, by handle. Cheap to copy; an invalid scene has handle -1.
class Scene {
public:
    Scene() = default;
    explicit Scene(int handle) : handle_(handle) {}

    int handle() const { return handle_; }
    bool IsValid() const;
    bool isLoaded() const;
    const std::string& name() const;
    // Index in the project's scene list, or -1.
    int buildIndex() const;
    std::vector<GameObject*> GetRootGameObjects() const;

    bool operator==(const Scene& other) const { return handle_ == other.handle_; }

private:
    int handle_ = -1;
};
