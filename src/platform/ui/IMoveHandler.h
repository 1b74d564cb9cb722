#pragma once

enum class MoveDirection { Left, Up, Right, Down, None };

// Hears the arrows or the pad's d-pad while its object is selected.
class IMoveHandler {
public:
    virtual ~IMoveHandler() = default;
    virtual void OnMove(MoveDirection direction) = 0;
};
