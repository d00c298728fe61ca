/*
 * Builds and destroys the register where its container type is complete, as its unique_ptr
 * requires.
 */
#include "service/RequestHandler.h"

#include "service/RechnerModulContainer.h"

TjuxARegister::TjuxARegister() = default;
TjuxARegister::~TjuxARegister() = default;
