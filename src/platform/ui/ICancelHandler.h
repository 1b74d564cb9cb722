#pragma once

// Hears Escape or the pad's cancel button while its object (or a child) is selected.
class ICancelHandler {
public:
    virtual ~ICancelHandler() = default;
    virtual void OnCancel() = 0;
};
