#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/ui/DropdownOption.h"
#include "platform/ui/ICancelHandler.h"
#include "platform/ui/IPointerClickHandler.h"
#include "platform/ui/ISubmitHandler.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UIEvent.h"

class Text;

// A choice from a list of texts. Clicking or submitting opens the list
// over everything else on its canvas; an item click, or submit on the
// item selected with the arrows, chooses; cancel or a click elsewhere
// closes it unchanged.
class Dropdown : public Selectable, public IPointerClickHandler, public ISubmitHandler, public ICancelHandler {
    PITLANE_OBJECT(Dropdown, Selectable)
public:
    Ref<Text> captionText;  // shows the chosen option
    std::vector<DropdownOption> options;
    UIEvent<int> onValueChanged;
    // The open list, in canvas units; a font size of 0 takes the caption's.
    float itemHeight = 40;
    float itemFontSize = 0;
    Color listColor{0.9f, 0.9f, 0.9f, 1};
    Color itemColor = Color::white;
    Color currentItemColor{0.8f, 0.88f, 1, 1};
    Color itemTextColor{50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1};

    // The index of the chosen option, within the options.
    int value() const;
    // Tells onValueChanged when the value changes.
    void SetValue(int index);
    void SetValueWithoutNotify(int index);
    void RefreshShownValue();
    void ClearOptions();
    void AddOptions(const std::vector<std::string>& texts);
    // So that AddOptions({"Easy", "Hard"}) reads as two texts.
    void AddOptions(std::initializer_list<std::string> texts) { AddOptions(std::vector<std::string>(texts)); }
    void AddOptions(const std::vector<DropdownOption>& added);

    void Show();
    void Hide();
    bool IsExpanded() const { return static_cast<bool>(list_); }
    // The open list's root object (its items are its children), or none.
    GameObject* listObject() const { return list_.get(); }

    void OnEnable() override;
    void OnDisable() override;
    void OnPointerClick(PointerEventData& event) override;
    void OnSubmit() override;
    void OnCancel() override;

private:
    void Choose(int index);
    int value_ = 0;
    Ref<GameObject> list_;
    Ref<GameObject> blocker_;
};
