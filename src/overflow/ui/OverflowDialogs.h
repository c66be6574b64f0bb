#pragma once
// Registers the windows of overflow routes, pumps and flow-control devices with the dialog service.

void RegisterOverflowDialogs();
