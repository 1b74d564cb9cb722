#pragma once

// Hears the event system select its object (keyboard and pad focus).
class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() = 0;
};
