#pragma once

#include <string>
#include <string_view>

#include "platform/reflect/TypeInfo.h"

class Component;

// The run's ad controller, reached through its reflected methods so that the shell runs the same with or
// without one: while none lives, every call is skipped and reports false.
class AdController {
public:
    // The component type that serves the ads.
    static inline std::string typeName = "MonetizationManager";

    static Component* Find();
    static bool Exists() { return Find() != nullptr; }
    // Calls `method` on the live controller; false when there is none or it has no such method.
    static bool Call(std::string_view method, MethodArg arg = {});
};
