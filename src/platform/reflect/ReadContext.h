#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class Object;
class GameObject;

// State of one file being read into objects: where in the file we are (as
// a JSON pointer, for error texts) and the first error met. Loaders that
// can resolve references and templates override the two hooks.
class ReadContext {
public:
    explicit ReadContext(std::string file) : file_(std::move(file)) {}
    virtual ~ReadContext() = default;

    // Scene files are strict: an unknown member is an error. Records read
    // leniently, ignoring members they do not have.
    bool strict = true;

    const std::string& file() const { return file_; }
    bool failed() const { return !error_.empty(); }
    // "<file>: <pointer>: <message>", the one line a bad file is reported by.
    const std::string& error() const { return error_; }

    // Keeps the first failure only; returns false so readers can `return ctx.Fail(...)`.
    bool Fail(std::string_view message);
    // A whole error line from elsewhere (a nested file).
    bool FailWith(std::string line);
    std::string Pointer() const;

    // Names the member being read while it lives.
    class Scope {
    public:
        Scope(ReadContext& context, std::string segment) : context_(context) {
            context_.path_.push_back(std::move(segment));
        }
        Scope(ReadContext& context, size_t index) : Scope(context, std::to_string(index)) {}
        ~Scope() { context_.path_.pop_back(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ReadContext& context_;
    };

    // While it lives, errors name `pointer` (a member read earlier) instead.
    class At {
    public:
        At(ReadContext& context, std::string pointer) : context_(context) { context_.at_ = std::move(pointer); }
        ~At() { context_.at_.clear(); }
        At(const At&) = delete;
        At& operator=(const At&) = delete;

    private:
        ReadContext& context_;
    };

    using Assign = std::function<bool(GameObject* target, ReadContext& context)>;
    // A reference by path ("Canvas/RacePanel/Lap"), resolved once the whole file is built.
    virtual bool DeferReference(const std::string& path, Assign assign);
    // A template named by a prefab path ("cars/ai_red").
    virtual GameObject* LoadPrefab(const std::string& name);

private:
    std::string file_;
    std::vector<std::string> path_;
    std::string at_;  // a pointer recorded earlier, while a deferred member is finished
    std::string error_;
};
