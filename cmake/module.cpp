// The plug-in module: its entries come from the CLAP and VST3 binding libraries linked whole.
