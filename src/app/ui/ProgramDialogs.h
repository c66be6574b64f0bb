#pragma once
// Every dialog of the program, registered with the installed dialog service by its class name.

void RegisterProgramDialogs();
