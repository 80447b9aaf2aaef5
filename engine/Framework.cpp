/*
 * Creates the context first because the engine is given it, and deletes the engine before the
 * context.
 */
#include "engine/Framework.h"

Framework::Framework(Instance instance, int show) {
    context = CreateContext();
    engine = CreateEngine(instance, show, context);
}

Framework::~Framework() {
    if (engine)
        engine->Delete();
    if (context)
        context->Delete();
}

int Framework::run() {
    return context && engine ? engine->run() : 0;
}
