#pragma once

#include <unordered_map>

class Object;

// Maps every object of a hierarchy being copied to its copy, so that
// references inside the copy point into the copy and others stay put.
class CloneContext {
public:
    void Map(const Object* original, Object* copy) { map_[original] = copy; }

    template <class T>
    T* Remap(T* original) const {
        if (!original) return nullptr;
        auto it = map_.find(original);
        return it == map_.end() ? original : static_cast<T*>(it->second);
    }

private:
    std::unordered_map<const Object*, Object*> map_;
};
