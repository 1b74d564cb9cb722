#pragma once

// Hears Enter or the pad's submit button while its object (or a child) is selected.
class ISubmitHandler {
public:
    virtual ~ISubmitHandler() = default;
    virtual void OnSubmit() = 0;
};
