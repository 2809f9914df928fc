#!/usr/bin/env python3
"""A fresh training run of one net: python trainNet.py NAME (see net_trainer.py)."""
import net_trainer

net_trainer.run(continue_run=False)
