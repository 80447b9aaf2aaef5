/*
 * The interface that drives the game's rules: initialize comes before update, and Delete frees
 * what CreateDesign made.
 */
#pragma once
#include "core/Context.h"

class iDesign {
public:
    virtual void initialize(unsigned now) = 0;
    virtual void reset(unsigned now) = 0;
    virtual void restore(unsigned now) = 0;
    virtual void update(unsigned now) = 0;
    virtual void Delete() = 0;
    virtual ~iDesign() = default;
};

iDesign* CreateDesign(iContext* context);
