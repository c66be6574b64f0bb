#pragma once
// Makes the storm and rainfall dialogs available to the model through the dialog service, each under
// its class name.
void RegisterStormDialogs();
