/*
 * Defines construction and destruction where the types held by unique_ptr are complete.
 */
#include "app/ProcessState.h"

#include "platform/NamedMutex.h"
#include "platform/RegistryStore.h"

namespace tarvelon::app {

ProcessState::ProcessState() = default;
ProcessState::~ProcessState() = default;

} // namespace tarvelon::app
