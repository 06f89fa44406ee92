"""Writers of the demo content root; scripts/make_demo_content runs them."""
