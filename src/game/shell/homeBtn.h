// A toy scene's home button: loads the menu by name, at once.
#pragma once
#include "quibbet/Component.h"

class homeBtn : public qb::Component {
public:
    void home();
};
